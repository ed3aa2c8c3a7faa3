#include "OrvanneAmp.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "MatchedFilterBank.h"
#include "core/ProductFactory.h"

namespace
{
bool IsUsableRate(double hz)
{
  return hz >= OrvanneAmp::kMinRate && hz <= OrvanneAmp::kMaxRate;
}

// The sections before the mix: everything but the tone controls and the voicing equaliser,
// which both networks feed.
bool IsNetworkSection(int k)
{
  return k < kToneLow || k > kVoicingLast;
}

template <class Move>
void ForEachNetworkMemory(FilterBank& to, FilterBank& from, Move move)
{
  for (int k = 0; k < kBiquadCount; ++k)
    if (IsNetworkSection(k))
    {
      move(to.x1[k], from.x1[k]);
      move(to.x2[k], from.x2[k]);
      move(to.y1[k], from.y1[k]);
      move(to.y2[k], from.y2[k]);
    }
  for (int i = 0; i < kOnePoleCount; ++i)
  {
    move(to.poleA.y[i], from.poleA.y[i]);
    move(to.poleB.y[i], from.poleB.y[i]);
  }
}
} // namespace

OrvanneAmp::OrvanneAmp()
{
  SetMotionRate(mDesignRate);
  // A Quality chosen before the host names a rate has its latency, and its filters to run,
  // from the fallback design; a Quality chosen while audio runs allocates nothing.
  DesignOversampler(mOversampler, mDesignRate);
  ReserveLatency(kMaxOversamplerLatency);
}

OrvanneAmp::~OrvanneAmp() = default;

IEffectBase* CreateProduct()
{
  return new (std::nothrow) OrvanneAmp;
}

void OrvanneAmp::SetMotionRate(double rate)
{
  mGlideStep = 1.0 - std::exp(-1.0 / (kGlideSeconds * rate));
  mSwitchWarmFrames = static_cast<int>(kSwitchWarmSeconds * rate);
  mSwitchFadeFrames = std::max(1, static_cast<int>(kSwitchFadeSeconds * rate));
}

void OrvanneAmp::PrepareProcessing()
{
  IScopedLock lock(Lock());
  if (IsUsableRate(SampleRate()))
    mDesignRate = SampleRate();
  if (mDesignRate == mLastDesignRate)
    return;
  mLastDesignRate = mDesignRate;
  DesignOversampler(mOversampler, mDesignRate);
  DesignMatchedBanks();
  RedesignChain();
}

void OrvanneAmp::DesignMatchedBanks()
{
  // The tone sections the banks come with are redesigned from the knobs on every use.
  DesignMatchedFilterBank(mMatched[0], mDesignRate, 2, 0.5, 0.5);
  DesignMatchedFilterBank(mMatched[1], mDesignRate, 4, 0.5, 0.5);
  mMatchedRate = mDesignRate;
}

int OrvanneAmp::OversamplingFactor(double quality)
{
  return quality < 0.5 ? 1 : quality < 1.5 ? 2 : 4;
}

void OrvanneAmp::RedesignChain()
{
  mDesignedLow = Param(kLow)->Value();
  mDesignedHigh = Param(kHigh)->Value();
  if (mOversampler.factor == 1)
  {
    DesignFilterBank(mFilters, AmpRate(), mDesignedLow, mDesignedHigh);
  }
  else
  {
    // Matched once per host rate, when the host names it; only a Quality chosen before that
    // (never while audio runs) matches them here, for the fallback rate.
    if (mMatchedRate != mDesignRate)
      DesignMatchedBanks();
    mFilters = mMatched[mOversampler.factor == 2 ? 0 : 1];
    DesignToneLow(mFilters, mDesignedLow, AmpRate());
    DesignToneHigh(mFilters, mDesignedHigh, AmpRate());
  }
  SetMotionRate(AmpRate());
  // The new design starts from silence: nothing is left to glide from or switch away from.
  mLow.Snap(mDesignedLow);
  mHigh.Snap(mDesignedHigh);
  if (mSwitch.active)
    mChannel = mSwitch.to;
  mSwitch.active = false;
  SnapMotion();
  const int latency = OversamplerLatency(mOversampler);
  if (latency != Latency())
    ApplyLatency(latency);
}

bool OrvanneAmp::SupportsSampleRate(double hz) const { return IsUsableRate(hz); }

void OrvanneAmp::ClearSignalHistory()
{
  IScopedLock lock(Lock());
  SnapMotion();
  ClearFilterMemories(mFilters);
  ClearOversamplerHistory(mOversampler);
}

void OrvanneAmp::ActivationChanged(bool active)
{
  IScopedLock lock(Lock());
  IEffectBase::ActivationChanged(active);
  SnapMotion();
}

bool OrvanneAmp::InMotion() const
{
  return mSwitch.active || mLevel.Moving() || mDrive.Moving() || mLow.Moving() || mHigh.Moving();
}

void OrvanneAmp::SnapMotion()
{
  mLevel.Snap();
  mDrive.Snap();
  mLow.Snap();
  mHigh.Snap();
  DesignGlidingTone();
  if (mSwitch.active)
    FinishSwitch();
  mHeard = false;
}

void OrvanneAmp::Retarget(Glide& glide, double target)
{
  glide.target = target;
  if (!mHeard)
    glide.Snap();
}

void OrvanneAmp::DesignGlidingTone()
{
  if (mLow.value != mDesignedLow)
  {
    mDesignedLow = mLow.value;
    DesignToneLow(mFilters, mDesignedLow, AmpRate());
  }
  if (mHigh.value != mDesignedHigh)
  {
    mDesignedHigh = mHigh.value;
    DesignToneHigh(mFilters, mDesignedHigh, AmpRate());
  }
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
    Retarget(mLevel, LevelGain(v));
    break;
  case kDrive:
    Retarget(mDrive, v);
    break;
  case kLow:
    Retarget(mLow, v);
    DesignGlidingTone();
    break;
  case kHigh:
    Retarget(mHigh, v);
    DesignGlidingTone();
    break;
  case kChannel:
    FollowChannel();
    break;
  case kQuality:
    // A new rate for the chain, which starts again from silence as after a change of sample rate.
    if (OversamplingFactor(v) != mOversampler.factor)
    {
      SelectOversampling(mOversampler, OversamplingFactor(v));
      RedesignChain();
    }
    break;
  default:
    break;
  }
}

// Also at the start of each block, for a value set without ParamChanged.
void OrvanneAmp::FollowChannel()
{
  if (mHeard)
    RequestChannel(SelectedChannel());
  else
    mChannel = SelectedChannel();
}

AmpChannel OrvanneAmp::SelectedChannel() const
{
  // The channel value truncated towards zero: 0 is Clean, anything else Dirty. Compared rather
  // than converted, so no value can make the conversion undefined.
  const double channel = Param(kChannel)->Value();
  return (channel > -1.0 && channel < 1.0) ? AmpChannel::Clean : AmpChannel::Dirty;
}

void OrvanneAmp::RequestChannel(AmpChannel to)
{
  if (!mSwitch.active)
  {
    if (to == mChannel)
      return;
    mIncoming = mFilters;
    mSwitch = {true, to, mSwitchWarmFrames, 0};
    return;
  }
  if (to == mSwitch.to)
    return;
  // Back to the network being faded out. Unheard yet, the new one is simply dropped; otherwise
  // the two trade places and the fade runs back from where it stands.
  if (mSwitch.warmLeft > 0)
  {
    mSwitch.active = false;
    return;
  }
  ForEachNetworkMemory(mFilters, mIncoming, [](double& a, double& b) { std::swap(a, b); });
  mSwitch = {true, mChannel, 0, mSwitchFadeFrames - mSwitch.faded};
  mChannel = mSwitch.to == AmpChannel::Dirty ? AmpChannel::Clean : AmpChannel::Dirty;
}

void OrvanneAmp::FinishSwitch()
{
  ForEachNetworkMemory(mFilters, mIncoming, [](double& a, double& b) { a = b; });
  mChannel = mSwitch.to;
  mSwitch.active = false;
}

// Both networks on one frame; the mix of the two, weighted by a smooth step from the old to the
// new, once the new one has warmed up.
double OrvanneAmp::SwitchingMix(double s)
{
  const double from = NetworkOutput(mFilters, mChannel, s, mDrive.value);
  const double to = NetworkOutput(mIncoming, mSwitch.to, s, mDrive.value);
  if (mSwitch.warmLeft > 0)
  {
    --mSwitch.warmLeft;
    return from;
  }
  ++mSwitch.faded;
  const double x = static_cast<double>(mSwitch.faded) / mSwitchFadeFrames;
  const double g = x * x * (3.0 - 2.0 * x);
  // Written so that the last frame, with g = 1, is exactly the new network's.
  const double m = from * (1.0 - g) + to * g;
  if (mSwitch.faded >= mSwitchFadeFrames)
    FinishSwitch();
  return m;
}

void OrvanneAmp::RunMovingBlock(const double* in0, const double* in1, double* out0, double* out1,
                                int frames)
{
  FlushDecayedMemories(mFilters);
  if (mSwitch.active)
    FlushDecayedMemories(mIncoming);
  const double k = mGlideStep;
  for (int start = 0; start < frames; start += kToneStride)
  {
    DesignGlidingTone();
    for (int i = start, end = std::min(frames, start + kToneStride); i < end; ++i)
    {
      mLevel.Advance(k);
      mDrive.Advance(k);
      mLow.Advance(k);
      mHigh.Advance(k);
      const double s = SanitizeInput(in1[i] + in0[i]);
      const double m =
          mSwitch.active ? SwitchingMix(s) : NetworkOutput(mFilters, mChannel, s, mDrive.value);
      const double t = ToneOutput(mFilters, m * mLevel.value);
      out0[i] = t;
      out1[i] = t;
    }
  }
  // A glide that arrived in the last stride leaves the sections designed from its target.
  DesignGlidingTone();
}

void OrvanneAmp::ProcessBlock(double** inputs, double** outputs, int frames)
{
  if (frames <= 0)
    return;
  FollowChannel();
  mHeard = true;
  const int factor = mOversampler.factor;
  if (factor == 1)
  {
    RunChain(inputs[0], inputs[1], outputs[0], outputs[1], frames);
    return;
  }
  // The amp hears the oversampled sum on its first input and silence on its second.
  static const double kSilence[4 * kOversampleChunk] = {};
  for (int done = 0; done < frames; done += kOversampleChunk)
  {
    const int n = std::min(kOversampleChunk, frames - done);
    double* rated = OversampleInput(mOversampler, inputs[0] + done, inputs[1] + done, n);
    RunChain(rated, kSilence, rated, rated, n * factor);
    DecimateOutput(mOversampler, n, outputs[0] + done, outputs[1] + done);
  }
}

void OrvanneAmp::RunChain(const double* in0, const double* in1, double* out0, double* out1, int frames)
{
  if (InMotion())
  {
    RunMovingBlock(in0, in1, out0, out1, frames);
    return;
  }
  const AmpSettings settings{mChannel, mLevel.value, mDrive.value};
  ProcessAmpBlock(mFilters, settings, in0, in1, out0, out1, frames);
}
