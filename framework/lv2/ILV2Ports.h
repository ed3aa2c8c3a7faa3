#pragma once
// Control ports after the audio ports, for what an LV2 host controls beside the parameters. Each
// has a role the adaptors act on; the Turtle generator writes each role's designation and
// properties. They come in table order from the index after the last audio output on, so a new
// one goes at the end and no saved session sees a port move.

enum class ILV2PortRole
{
  // lv2:enabled, toggled: at 0 (or below) the host has the plug-in bypassed (the soft bypass).
  Enabled,
};

struct ILV2ExtraPort
{
  const char* symbol;
  const char* name;
  ILV2PortRole role;
  double defaultValue;
  double minimum;
  double maximum;
};

// The index of the first port with `role` among `count` ports from index `first` on, or -1.
constexpr int PortWithRole(const ILV2ExtraPort* ports, int count, int first, ILV2PortRole role)
{
  for (int i = 0; i < count; ++i)
    if (ports[i].role == role)
      return first + i;
  return -1;
}
