#pragma once
// Control ports after the audio ports, for what an LV2 host controls beside the parameters. Each
// has a role the adaptors act on; the Turtle generator writes each role's designation and
// properties. They come in table order from the index after the last audio output on, so a new
// one goes at the end and no saved session sees a port move.

enum class ILV2PortRole
{
  // lv2:enabled, toggled: at 0 (or below) the host has the plug-in bypassed (the soft bypass).
  Enabled,
  // The product's parameter `param`, in its own units, as the ports before the audio carry the
  // others: for a parameter added after the audio ports existed (the parameters with such a
  // port are the table's last ones, and have no port before the audio).
  Parameter,
  // An output: the latency the product reports, in frames (lv2:latency, lv2:reportsLatency).
  Latency,
};

struct ILV2ExtraPort
{
  const char* symbol;
  const char* name;
  ILV2PortRole role;
  double defaultValue;
  double minimum;
  double maximum;
  int param = -1; // ILV2PortRole::Parameter only
};

// How many of `paramCount` parameters have their ports before the audio: all but those an extra
// port carries.
constexpr int LeadingParams(int paramCount, const ILV2ExtraPort* ports, int count)
{
  for (int i = 0; i < count; ++i)
    paramCount -= ports[i].role == ILV2PortRole::Parameter ? 1 : 0;
  return paramCount;
}

// The port of parameter `param`: its own index for a leading one, else its extra port's (the
// extra ports start at `first`); -1 for none.
constexpr int PortOfParam(int param, int leading, const ILV2ExtraPort* ports, int count, int first)
{
  if (param >= 0 && param < leading)
    return param;
  for (int i = 0; i < count; ++i)
    if (ports[i].role == ILV2PortRole::Parameter && ports[i].param == param)
      return first + i;
  return -1;
}

// The index of the first port with `role` among `count` ports from index `first` on, or -1.
constexpr int PortWithRole(const ILV2ExtraPort* ports, int count, int first, ILV2PortRole role)
{
  for (int i = 0; i < count; ++i)
    if (ports[i].role == role)
      return first + i;
  return -1;
}
