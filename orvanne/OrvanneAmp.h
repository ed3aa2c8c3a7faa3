#pragma once
// Orvanne: a two-channel guitar amp (Clean and Dirty) with Level, Drive, Low and High controls.
// The class adds to the plug-in's identity, parameters and programs (OrvanneModel) the turning of
// parameter values and the sample rate into the filter bank the signal chain runs. It knows no
// plug-in format and no editor: CreateProduct makes it for every format's entry point.

#include "FilterBank.h"
#include "OrvanneModel.h"

class OrvanneAmp : public OrvanneModel
{
public:
  using ParamIndex = orvanne_params::ParamIndex;
  static constexpr ParamIndex kLevel = orvanne_params::kLevel;
  static constexpr ParamIndex kDrive = orvanne_params::kDrive;
  static constexpr ParamIndex kLow = orvanne_params::kLow;
  static constexpr ParamIndex kHigh = orvanne_params::kHigh;
  static constexpr ParamIndex kChannel = orvanne_params::kChannel;
  static constexpr int kParamCount = orvanne_params::kParamCount;
  static constexpr int kPresetCount = orvanne_params::kPresetCount;

  // Host rates outside this range (or not a number) are refused; the last usable design stays.
  static constexpr double kMinRate = 1000.0;
  static constexpr double kMaxRate = 1000000.0;
  // The design used until the host names a usable rate.
  static constexpr double kFallbackRate = 44100.0;

  OrvanneAmp();
  ~OrvanneAmp() override;

  // Redesigns every section and clears every memory, only when the rate differs from the last
  // design's.
  void PrepareProcessing() override;
  void ParamChanged(int index) override;
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  // The filter memories are the chain's only history: levels, drive and coefficients stay.
  void ClearSignalHistory() override;

  // What the chain currently runs with, for inspection.
  const FilterBank& Filters() const { return mFilters; }
  double DesignRate() const { return mDesignRate; }
  double OutputGain() const { return mLevelGain; }
  double DriveAmount() const { return mDrive; }

private:
  double mDesignRate = kFallbackRate;
  // Zero matches no usable rate, so the first PrepareProcessing always designs.
  double mLastDesignRate = 0.0;
  double mLevelGain = 0.0;
  double mDrive = 0.0;
  FilterBank mFilters = {};
};
