#pragma once
// The host as the plug-in core sees it, whatever the plug-in format: each format adaptor
// implements it and connects itself to the product it owns. A product without a connected host
// (a tool that only describes it, a test) reaches nobody: gestures and reports go nowhere and the
// transport reads as zero.

#include <cstdint>

#include "GrowBuffer.h"

typedef int32_t HostKind;

struct IMidiMessage;
class IEditorView;

class IEffectHost
{
public:
  virtual void BeginHostGesture(int index) = 0;
  virtual void ReportParamToHost(int index, double normalised) = 0;
  virtual void EndHostGesture(int index) = 0;
  virtual int HostSamplePosition() = 0;
  virtual double HostTempo() = 0;
  virtual void HostTimeSignature(int& numerator, int& denominator) = 0;
  // Asks the host who it is (once) and records the answer in the core.
  virtual HostKind QueryHost() = 0;
  // The product took `editor` over; the adaptor tells its host about the editor's size.
  virtual void EditorAttached(IEditorView* editor) = 0;
  virtual void UpdateEditorRect(int width, int height) = 0;
  virtual void LatencyChanged(int samples) = 0;
  virtual bool SendMidiToHost(const IMidiMessage& msg) = 0;
  virtual bool SendMidiListToHost(const GrowBuffer& messages) = 0;

protected:
  ~IEffectHost() = default;
};
