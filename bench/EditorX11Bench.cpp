// The X11 editor of the built Orvanne.so, through its effect record as a host drives it: opening
// (window, first full draw, XSync) and closing, an idle call with nothing dirty, and an idle call
// after the host changed every parameter (the redraw of the control row). Needs an X display:
//   tests/x11/run-xvfb build/linux/bench/orv_editor_bench --benchmark_repetitions=12 ...

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include "BenchSupport.h"
#include "PluginModule.h"
#include "VstAbi.h"

namespace
{
VstIntPtr VSTCALLBACK Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
  return opcode == audioMasterVersion ? 2400 : 0;
}

// One instance and a mapped host window on the display the benchmark runs on.
class EditorHost
{
public:
  explicit EditorHost(benchmark::State& state)
  {
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay || !mModule.Load(ORV_PLUGIN) || !mModule.MainEntry() ||
        !(mEffect = mModule.MainEntry()(Host)))
    {
      state.SkipWithError("needs an X display and the built plug-in");
      return;
    }
    Dispatch(effOpen);
    const int screen = DefaultScreen(mDisplay);
    mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, 432, 357, 0, 0, 0);
    XMapWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
  }
  ~EditorHost()
  {
    if (mEffect)
      Dispatch(effClose);
    if (mDisplay)
      XCloseDisplay(mDisplay);
  }
  bool Ready() const { return mEffect != nullptr; }
  VstIntPtr Dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr)
  {
    return mEffect->dispatcher(mEffect, opcode, 0, value, ptr, 0.0f);
  }
  bool Open() { return Dispatch(effEditOpen, 0, reinterpret_cast<void*>(mWindow)) == 1; }
  AEffect* Effect() const { return mEffect; }

private:
  PluginModule mModule;
  Display* mDisplay = nullptr;
  Window mWindow = 0;
  AEffect* mEffect = nullptr;
};

void BM_X11EditorOpenClose(benchmark::State& state)
{
  EditorHost host(state);
  if (!host.Ready())
    return;
  for (auto _ : state)
  {
    if (!host.Open())
    {
      state.SkipWithError("effEditOpen failed");
      return;
    }
    host.Dispatch(effEditClose);
  }
}
BENCHMARK(BM_X11EditorOpenClose)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", orvbench::Min);

void BM_X11EditorIdleNothingDirty(benchmark::State& state)
{
  EditorHost host(state);
  if (!host.Ready() || !host.Open())
    return;
  host.Dispatch(effEditIdle);
  for (auto _ : state)
    host.Dispatch(effEditIdle);
  host.Dispatch(effEditClose);
}
BENCHMARK(BM_X11EditorIdleNothingDirty)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", orvbench::Min);

void BM_X11EditorIdleAllParametersChanged(benchmark::State& state)
{
  EditorHost host(state);
  if (!host.Ready() || !host.Open())
    return;
  AEffect* e = host.Effect();
  int n = 0;
  for (auto _ : state)
  {
    ++n;
    for (int i = 0; i < 5; ++i)
      e->setParameter(e, i, float((n + i) % 2));
    host.Dispatch(effEditIdle);
  }
  host.Dispatch(effEditClose);
}
BENCHMARK(BM_X11EditorIdleAllParametersChanged)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", orvbench::Min);
} // namespace
