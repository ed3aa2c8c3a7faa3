#pragma once
// Test doubles for the editor model: a plug-in that records what the editor tells the host, and a
// graphics context that records what the controls draw instead of drawing it.

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "core/IEffectBase.h"
#include "core/IParameter.h"
#include "graphics/IGraphicsBase.h"

struct HostEvent
{
  char kind; // 'B' begin gesture, 'A' automation (a value reported to the host), 'E' end gesture
  int index;
  double value;

  bool operator==(const HostEvent& o) const
  {
    return kind == o.kind && index == o.index && value == o.value;
  }
};

class RecordingPlug : public IEffectBase
{
public:
  // Continuous parameters 0..1 with default 0.5; the last one (when there are at least two) is
  // a two-valued enumerated parameter, like a channel switch.
  explicit RecordingPlug(int nParams = 5)
      : IEffectBase(nParams, "1-1 2-2", 1, "Recorder", "Recorder", "Tests", 0x10000, 0x72656331,
                    0x54657374, 0, false, true, false)
  {
    for (int i = 0; i < nParams; ++i)
    {
      if (i == nParams - 1 && nParams > 1)
        Param(i)->DefineEnumerated("Switch", 0, 2);
      else
        Param(i)->DefineContinuous("Knob", 0.5, 0.0, 1.0, 0.001);
    }
  }

  void BeginHostGesture(int index) override { events.push_back({'B', index, 0.0}); }
  void ReportParamToHost(int index, double normalised) override
  {
    events.push_back({'A', index, normalised});
  }
  void EndHostGesture(int index) override { events.push_back({'E', index, 0.0}); }
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 120.0; }
  void HostTimeSignature(int& numerator, int& denominator) override
  {
    numerator = 4;
    denominator = 4;
  }
  void UpdateEditorRect(int width, int height) override { editorRect = {width, height}; }
  bool SendMidiToHost(const IMidiMessage&) override { return false; }
  bool SendMidiListToHost(const GrowBuffer&) override { return false; }

  std::vector<HostEvent> events;
  std::pair<int, int> editorRect{0, 0};
};

struct BlitRecord
{
  IBitmapRef bitmap;
  IBounds dest;
  int srcX;
  int srcY;
  int blendKind;
  float blendWeight;
  IBounds drawRegion;
};

// Bitmaps are never touched, so LoadFilmStrip hands out references without pixels, sized from
// the table the test fills in.
class RecordingGraphics : public IGraphicsBase
{
public:
  RecordingGraphics(IEffectBase* plug, int width, int height, int frameRate)
      : IGraphicsBase(plug, width, height, frameRate)
  {
  }

  void PrepareSurfaces() override { ++prepareCount; }
  bool PresentRegion(const IBounds& region) override
  {
    presented.push_back(region);
    return true;
  }
  bool BlitBitmap(const IBitmapRef& bitmap, const IBounds& dest, int srcX, int srcY,
                  const IBlendMode* blend) override
  {
    blits.push_back({bitmap, dest, srcX, srcY, IBlendMode::KindOf(blend),
                     IBlendMode::WeightOf(blend), DrawRegionBounds()});
    if (onBlit)
      onBlit();
    return true;
  }
  bool BlitRotated(const IBitmapRef&, int, int, double, int, const IBlendMode*) override
  {
    return true;
  }
  bool BlitRotatedMasked(const IBitmapRef&, const IBitmapRef&, const IBitmapRef&, int, int, double,
                         const IBlendMode*) override
  {
    return true;
  }
  bool PlotPoint(const IRgba&, float, float, const IBlendMode*, bool) override { return true; }
  bool PokePixel(const IRgba&, int, int) override { return true; }
  bool StrokeLine(const IRgba&, float x1, float y1, float x2, float y2, const IBlendMode* blend,
                  bool antialias) override
  {
    lines.push_back({x1, y1, x2, y2, IBlendMode::KindOf(blend), IBlendMode::WeightOf(blend),
                     antialias});
    return true;
  }
  bool StrokeArc(const IRgba&, float, float, float, float, float, const IBlendMode*, bool) override
  {
    return true;
  }
  bool StrokeCircle(const IRgba&, float, float, float, const IBlendMode*, bool) override
  {
    return true;
  }
  bool FillBounds(const IRgba&, const IBounds&, const IBlendMode*) override { return true; }
  bool DrawTextInBounds(const ITextStyle&, const char*, const IBounds&) override { return true; }
  IRgba ReadPixel(int, int) override { return IRgba(0, 0, 0, 0); }
  uint32_t* SurfacePixels() override { return nullptr; }
  void OpenValueEntry(IControl* control, IParameter* parameter) override
  {
    valueEntries.push_back({control, parameter});
    if (onValueEntry)
      onValueEntry(control);
  }
  void HostDirectory(GrowBuffer*) override {}
  void PluginDirectory(GrowBuffer*) override {}
  void AskForFile(GrowBuffer*, int, const char*) override {}
  bool AskForColour(IRgba*, const char*) override { return false; }
  bool OpenLink(const char*, const char*, const char*, const char*) override { return false; }
  void* OpenEditorWindow(void*) override { return nullptr; }
  void CloseEditorWindow() override {}
  void* WindowHandle() const override { return nullptr; }
  IBitmapRef LoadFilmStrip(int id, const char*, int frames) override
  {
    const auto size = sizes[id];
    return IBitmapRef(nullptr, size.first, size.second, frames);
  }
  IBitmapRef ScaledCopy(const IBitmapRef& source, int, int) override { return source; }
  IBitmapRef CroppedCopy(const IBitmapRef& source, const IBounds&) override { return source; }
  void KeepBitmap(const IBitmapRef&) override {}
  void DropBitmap(const IBitmapRef&) override {}
  RasterBitmap* LoadImageResource(int, const char*) override { return nullptr; }

  // One timer tick as the window runs it: collect from an empty region, draw what was collected.
  bool Tick()
  {
    IBounds region;
    if (!CollectDirty(region))
      return false;
    DrawRegion(region);
    return true;
  }

  struct LineRecord
  {
    float x1, y1, x2, y2;
    int blendKind;
    float blendWeight;
    bool antialias;
  };

  std::map<int, std::pair<int, int>> sizes;
  std::vector<BlitRecord> blits;
  std::vector<IBounds> presented;
  std::vector<LineRecord> lines;
  std::vector<std::pair<IControl*, IParameter*>> valueEntries;
  std::function<void()> onBlit;
  // Lets a test answer a value-entry request at once, as a box that closes immediately would.
  std::function<void(IControl*)> onValueEntry;
  int prepareCount = 0;
};

// The frame a blit of a film strip shows, from its source row.
inline int FrameOfBlit(const BlitRecord& b)
{
  const int frameHeight = b.bitmap.frames > 0 ? b.bitmap.height / b.bitmap.frames : b.bitmap.height;
  return frameHeight > 0 ? b.srcY / frameHeight + 1 : 1;
}
