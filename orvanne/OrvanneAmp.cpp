#include "OrvanneAmp.h"

#include <new>

#include "core/ProductFactory.h"

namespace
{
bool IsUsableRate(double hz)
{
  return hz >= OrvanneAmp::kMinRate && hz <= OrvanneAmp::kMaxRate;
}
} // namespace

OrvanneAmp::OrvanneAmp() = default;

OrvanneAmp::~OrvanneAmp() = default;

IEffectBase* CreateProduct()
{
  return new (std::nothrow) OrvanneAmp;
}

void OrvanneAmp::PrepareProcessing()
{
  IScopedLock lock(Lock());
  if (IsUsableRate(SampleRate()))
    mDesignRate = SampleRate();
  if (mDesignRate == mLastDesignRate)
    return;
  mLastDesignRate = mDesignRate;
  DesignFilterBank(mFilters, mDesignRate, Param(kLow)->Value(), Param(kHigh)->Value());
}

void OrvanneAmp::ClearSignalHistory()
{
  IScopedLock lock(Lock());
  ClearFilterMemories(mFilters);
}

void OrvanneAmp::ParamChanged(int index)
{
  IScopedLock lock(Lock());
  const IParameter* param = Param(index);
  if (!param)
    return;
  const double v = param->Value();
  switch (index)
  {
  case kLevel:
    mLevelGain = LevelGain(v);
    break;
  case kDrive:
    mDrive = v;
    break;
  case kLow:
    DesignToneLow(mFilters, v, mDesignRate);
    break;
  case kHigh:
    DesignToneHigh(mFilters, v, mDesignRate);
    break;
  default:
    // The channel is read by the chain at the start of each block.
    break;
  }
}

void OrvanneAmp::ProcessBlock(double** inputs, double** outputs, int frames)
{
  // The channel value truncated towards zero: 0 is Clean, anything else Dirty. Compared rather
  // than converted, so no value can make the conversion undefined.
  const double channel = Param(kChannel)->Value();
  const AmpChannel selected =
      (channel > -1.0 && channel < 1.0) ? AmpChannel::Clean : AmpChannel::Dirty;
  const AmpSettings settings{selected, mLevelGain, mDrive};
  ProcessAmpBlock(mFilters, settings, inputs[0], inputs[1], outputs[0], outputs[1], frames);
}
