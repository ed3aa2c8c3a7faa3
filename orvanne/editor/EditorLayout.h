#pragma once
// The product's panel: a 432 x 357 amp front with the Quality selector, the channel switch, four
// film-strip knobs, the "On" lamp (dark while the host bypasses the amp) and the information panel
// behind the maker's logo, at 100 %, 150 % or 200 % (EditorScale.h); each size has its own artwork.

class IParameterAccess;
class IGraphicsBase;

namespace orvanne_editor
{
constexpr int kWidth = 432;
constexpr int kHeight = 357;

// Resource identifiers of the artwork at 100 % (type "PNG"); the same image at the size with
// index i of kScalePercents is kArtIdStep * i further.
constexpr int kSwitchId = 100;
constexpr int kKnobId = 101;
constexpr int kBackgroundId = 102;
constexpr int kAboutId = 103;
constexpr int kLampOffId = 104;
constexpr int kQualityId = 105;
constexpr int kArtIdStep = 10;

constexpr int kKnobFrames = 65;
constexpr int kSwitchFrames = 2;
constexpr int kQualityFrames = 3;

// Parameters shown: knobs 0..3 left to right, the switch shows the channel, the selector on the
// left of the plate the quality (a click moves it on: Normal, High, Best, Normal).
constexpr int kKnobCount = 4;
constexpr int kChannelParam = 4;
constexpr int kQualityParam = 5;

// The folder of the per-user settings file (the player's default size).
#ifdef _WIN32
constexpr const char* kSettingsFolder = "Orvanne";
#else
constexpr const char* kSettingsFolder = "orvanne";
#endif
} // namespace orvanne_editor

// Builds the panel over `params`; the caller owns it (the plug-in core takes it over with
// AttachEditor). The first values shown to it become the values a double click restores, so the
// plug-in attaches it while its parameters still hold their defaults. It opens at the player's
// default size from the settings file, if there is one.
IGraphicsBase* BuildOrvanneEditor(IParameterAccess* params);
