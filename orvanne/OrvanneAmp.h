#pragma once
// Orvanne: a two-channel guitar amp (Clean and Dirty) with Level, Drive, Low and High controls.
// The class adds to the plug-in's identity, parameters and programs (OrvanneModel) the turning of
// parameter values and the sample rate into the filter bank the signal chain runs. It knows no
// plug-in format and no editor: CreateProduct makes it for every format's entry point.
//
// Quality, a setting of the instance, runs the whole chain at the host's rate (Normal, the amp
// as it always was, with no latency) or at two (High) or four (Best) times it, through the
// Oversampler, whose exact delay in host frames the plug-in reports as its latency. At High and
// Best the chain's sections are matched to their host-rate designs (MatchedFilterBank), so that
// the amp sounds as at Normal, less the aliases.
//
// Once the amp is heard (a block has run since it was made, activated or flushed), a change of
// Level, Drive, Low or High glides to the new value, and a channel switch crossfades between the
// two networks; before that every change takes effect at once, so a session, program or state
// loaded before playing starts at its values. While anything moves, blocks run the chain frame by
// frame; once all has arrived, the block kernel runs again with exactly the static values.

#include "FilterBank.h"
#include "Glide.h"
#include "OrvanneModel.h"
#include "Oversampler.h"

class OrvanneAmp : public OrvanneModel
{
public:
  using ParamIndex = orvanne_params::ParamIndex;
  static constexpr ParamIndex kLevel = orvanne_params::kLevel;
  static constexpr ParamIndex kDrive = orvanne_params::kDrive;
  static constexpr ParamIndex kLow = orvanne_params::kLow;
  static constexpr ParamIndex kHigh = orvanne_params::kHigh;
  static constexpr ParamIndex kChannel = orvanne_params::kChannel;
  static constexpr ParamIndex kQuality = orvanne_params::kQuality;
  static constexpr int kParamCount = orvanne_params::kParamCount;
  static constexpr int kPresetCount = orvanne_params::kPresetCount;

  // Host rates outside this range (or not a number) are refused; the last usable design stays.
  static constexpr double kMinRate = 1000.0;
  static constexpr double kMaxRate = 1000000.0;
  // The design used until the host names a usable rate.
  static constexpr double kFallbackRate = 44100.0;

  OrvanneAmp();
  ~OrvanneAmp() override;

  // The oversampling factor of a Quality value: Normal 1, High 2, Best 4.
  static int OversamplingFactor(double quality);

  // Redesigns every section and the oversampler and clears every memory, only when the rate
  // differs from the last design's.
  void PrepareProcessing() override;
  bool SupportsSampleRate(double hz) const override;
  void ParamChanged(int index) override;
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  // The filter memories are the chain's only history: levels, drive and coefficients stay (and
  // any glide or switch in progress ends at its target).
  void ClearSignalHistory() override;
  // Switching on or off, every glide and switch ends at its target.
  void ActivationChanged(bool active) override;

  // What the chain currently runs with, for inspection.
  const FilterBank& Filters() const { return mFilters; }
  // The host rate the designs are made for; the chain runs at AmpRate(), that times the factor.
  double DesignRate() const { return mDesignRate; }
  double AmpRate() const { return mDesignRate * mOversampler.factor; }
  int Oversampling() const { return mOversampler.factor; }
  double OutputGain() const { return mLevel.value; }
  double DriveAmount() const { return mDrive.value; }
  // Whether a glide or a channel switch is still in progress.
  bool InMotion() const;

  // Each glide stage's time constant. Two stages of 4 ms move a step from 10 % to 90 % in about
  // 13 ms: short enough that a turned knob answers at once, and long enough that automation
  // stepping every 256 frames at 44.1 kHz (5.8 ms) leaves its stair far below the signal above
  // 3 kHz (the figures are in tests/dsp/ClickFreeTest.cpp).
  static constexpr double kGlideSeconds = 0.004;
  // The tone sections are redesigned from their gliding values once per this many frames: their
  // stair is what is left of a High sweep above 3 kHz (98 dB below the signal in Dirty at 8
  // frames, 92 dB at 16).
  static constexpr int kToneStride = 8;
  // A channel switch first runs the new network unheard beside the old one, so that its filters
  // have settled on the signal, then fades between the two.
  static constexpr double kSwitchWarmSeconds = 0.010;
  static constexpr double kSwitchFadeSeconds = 0.010;

private:
  struct ChannelSwitch
  {
    bool active = false;
    AmpChannel to = AmpChannel::Dirty;
    int warmLeft = 0;
    int faded = 0;
  };

  // Designs the banks High and Best start from for the host's rate.
  void DesignMatchedBanks();
  // Designs the chain for AmpRate() afresh, its memories cleared and its motion ended, and
  // reports the latency.
  void RedesignChain();
  // The chain at AmpRate() over frames of the amp's own rate.
  void RunChain(const double* in0, const double* in1, double* out0, double* out1, int frames);
  AmpChannel SelectedChannel() const;
  void FollowChannel();
  void SetMotionRate(double rate);
  void Retarget(Glide& glide, double target);
  void DesignGlidingTone();
  void SnapMotion();
  void RequestChannel(AmpChannel to);
  void FinishSwitch();
  double SwitchingMix(double s);
  void RunMovingBlock(const double* in0, const double* in1, double* out0, double* out1, int frames);

  double mDesignRate = kFallbackRate;
  // Zero matches no usable rate, so the first PrepareProcessing always designs.
  double mLastDesignRate = 0.0;
  Glide mLevel, mDrive, mLow, mHigh;
  // The Low and High values the tone sections were last designed from.
  double mDesignedLow = 0.5, mDesignedHigh = 0.5;
  double mGlideStep = 0.0;
  int mSwitchWarmFrames = 0, mSwitchFadeFrames = 1;
  bool mHeard = false;
  // The network heard; during a switch the one faded out, while `mIncoming` runs the other.
  AmpChannel mChannel = AmpChannel::Dirty;
  ChannelSwitch mSwitch;
  FilterBank mFilters = {};
  FilterBank mIncoming = {};
  // The banks High (2x) and Best (4x) start from, designed once per host rate: matching them
  // takes too long for a Quality change, which may come in the audio callback.
  FilterBank mMatched[2] = {};
  // The host rate they were matched for; zero before the first match.
  double mMatchedRate = 0.0;
  Oversampler mOversampler = {};
};
