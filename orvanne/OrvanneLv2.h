#pragma once
// Orvanne's identity as an LV2 bundle. Saved sessions and presets refer to the URIs and the port
// symbols, so they never change, whatever the parameters come to be called.

namespace orvanne_lv2
{
constexpr char kPluginUri[] = "urn:bellwright:orvanne";
constexpr char kUiUri[] = "urn:bellwright:orvanne#ui";
constexpr char kBundleName[] = "Orvanne.lv2";
constexpr char kDspBinary[] = "Orvanne_dsp.so";
constexpr char kUiBinary[] = "Orvanne_ui.so";

struct PortName
{
  const char* symbol;
  const char* name;
};

// One per parameter, in parameter index order (the control ports come first).
constexpr const char* kControlSymbols[] = {"level", "drive", "low", "high", "channel"};
constexpr PortName kAudioInputs[] = {{"in_l", "In L"}, {"in_r", "In R"}};
constexpr PortName kAudioOutputs[] = {{"out_l", "Out L"}, {"out_r", "Out R"}};
} // namespace orvanne_lv2
