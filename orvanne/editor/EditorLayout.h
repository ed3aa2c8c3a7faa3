#pragma once
// The product's panel: a 432 x 357 amp front with the channel switch, four film-strip knobs and
// the information panel behind the maker's logo.

class IEffectBase;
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

// Builds the panel for `plug` and hands it to the plug-in core (AttachEditor), which owns it from
// then on; the result is that editor. Call once, at the end of the plug-in's constructor, after
// the parameters are defined: attaching shows their values, which become the values a double
// click restores.
IGraphicsBase* BuildOrvanneEditor(IEffectBase* plug);
