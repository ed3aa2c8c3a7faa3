#pragma once
// Orvanne's identity, six parameters and sixteen programs as data. The plug-in defines itself
// from these tables, and everything that only needs to describe the plug-in (format metadata, the
// panel snapshot) reads them without constructing the amp.

#include "core/ParamDef.h"

namespace orvanne_params
{
inline constexpr const char* kEffectName = "Orvanne";
inline constexpr const char* kProductName = "";
inline constexpr const char* kMakerName = "Bellwright";
// One input and one output, or two inputs and two outputs.
inline constexpr const char* kChannelIO = "1-1 2-2";

constexpr int FourCC(const char (&code)[5])
{
  return (int(static_cast<unsigned char>(code[0])) << 24) |
         (int(static_cast<unsigned char>(code[1])) << 16) |
         (int(static_cast<unsigned char>(code[2])) << 8) | int(static_cast<unsigned char>(code[3]));
}
inline constexpr int kUniqueId = FourCC("bwov");
inline constexpr int kMakerId = FourCC("Bwrt");

enum ParamIndex
{
  kLevel = 0,
  kDrive,
  kLow,
  kHigh,
  kChannel,
  kQuality,
  kParamCount
};

inline constexpr const char* kChannelTexts[] = {"Clean", "Dirty"};
// The amp at the host's rate, at twice and at four times it.
inline constexpr const char* kQualityTexts[] = {"Normal", "High", "Best"};

inline constexpr ParamDef kParams[kParamCount] = {
    {"Level", "level", Continuous, 0.5, 0.0, 1.0, 0.001, "", nullptr, 0},
    {"Drive", "drive", Continuous, 0.5, 0.0, 1.0, 0.001, "", nullptr, 0},
    {"Low", "low", Continuous, 0.5, 0.0, 1.0, 0.001, "", nullptr, 0},
    {"High", "high", Continuous, 0.5, 0.0, 1.0, 0.001, "", nullptr, 0},
    {"Channel", "channel", Enumerated, 1.0, 0.0, 1.0, 1.0, "", kChannelTexts, 2},
    {"Quality", "quality", Enumerated, 0.0, 0.0, 2.0, 1.0, "", kQualityTexts, 3},
};

// Quality is a setting of the instance: saved in its state under this tag, not in programs.
inline constexpr int kQualityTag = FourCC("qual");

inline constexpr int kPresetCount = 16;

// Quality is not a program's: its place in these rows is skipped.
inline constexpr double kDirtyValues[kParamCount] = {0.5, 0.3, 0.5, 0.5, 1.0, 0.0};
inline constexpr double kCleanValues[kParamCount] = {0.5, 0.1, 0.5, 0.5, 0.0, 0.0};
// Every slot after the two factory programs starts at the defaults.
inline constexpr double kInitValues[kParamCount] = {
    kParams[kLevel].defaultValue, kParams[kDrive].defaultValue, kParams[kLow].defaultValue,
    kParams[kHigh].defaultValue, kParams[kChannel].defaultValue, kParams[kQuality].defaultValue};

inline constexpr PresetDef kPresets[kPresetCount] = {
    {"Dirty", kDirtyValues}, {"Clean", kCleanValues}, {"Init", kInitValues}, {"Init", kInitValues},
    {"Init", kInitValues},   {"Init", kInitValues},   {"Init", kInitValues}, {"Init", kInitValues},
    {"Init", kInitValues},   {"Init", kInitValues},   {"Init", kInitValues}, {"Init", kInitValues},
    {"Init", kInitValues},   {"Init", kInitValues},   {"Init", kInitValues}, {"Init", kInitValues},
};
} // namespace orvanne_params
