#pragma once
// The product's panel: a 432 x 357 amp front with the channel switch, four film-strip knobs and
// the information panel behind the maker's logo.

class IParameterAccess;
class IGraphicsBase;

namespace orvanne_editor
{
constexpr int kWidth = 432;
constexpr int kHeight = 357;

// Resource identifiers of the artwork (type "PNG").
constexpr int kSwitchId = 100;
constexpr int kKnobId = 101;
constexpr int kBackgroundId = 102;
constexpr int kAboutId = 103;

constexpr int kKnobFrames = 65;
constexpr int kSwitchFrames = 2;

// Parameters shown: knobs 0..3 left to right, the switch shows the channel.
constexpr int kKnobCount = 4;
constexpr int kChannelParam = 4;
} // namespace orvanne_editor

// Builds the panel over `params`; the caller owns it (the plug-in core takes it over with
// AttachEditor). The first values shown to it become the values a double click restores, so the
// plug-in attaches it while its parameters still hold their defaults.
IGraphicsBase* BuildOrvanneEditor(IParameterAccess* params);
