#pragma once
// One instance of a VST3 audio effect class as a host drives it: the component with its audio
// processor, and its edit controller (the same object, or a second one joined to it through
// their connection points). The host's parameter values go to the controller at once and to the
// processor with the next block, at the sample offset they were given.

#include "HostObjects.h"
#include "vst3/Vst3Abi.h"

#include <string>
#include <vector>

// A parameter change the host sends during processing: at `frame` of the whole run.
struct ScheduledChange
{
  long long frame = 0;
  Vst3ParamId id = 0;
  Vst3ParamValue value = 0.0;
};

class Vst3Instance
{
public:
  Vst3Instance(HostApplication& host, ComponentHandler& handler) : mHost(host), mHandler(handler) {}
  ~Vst3Instance();
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  // Creates and initialises the class `cid` from `factory`; on failure Error() says why.
  bool Create(Vst3PluginFactory* factory, const char* cid);
  void Destroy();

  Vst3Component* Component() const { return mComponent; }
  Vst3AudioProcessor* Processor() const { return mProcessor; }
  Vst3EditController* Controller() const { return mController; }
  // Whether the controller is an object of its own, made from the class the component named.
  bool Split() const { return mSplit; }
  const std::string& Error() const { return mError; }

  // The value goes to the controller, and to the processor at the start of the next block.
  void SetParameter(Vst3ParamId id, Vst3ParamValue value);
  // Changes during the next run of Process, at their frames; the controller learns each once the
  // block that plays it has been processed, as a host's editor follows automation.
  void Schedule(const ScheduledChange& change) { mSchedule.push_back(change); }

  // setupProcessing, bus arrangements for `channels`, activation. False when the plug-in refuses.
  bool Prepare(double sampleRate, int maxBlock, bool useDouble, int channels);
  void Release();
  // Processes planar `in` into `out` (one vector per channel, as many as prepared) in blocks of
  // `block` frames or, with a non-zero `varySeed`, of lengths from 1 to twice `block`. The scheduled
  // changes reach the plug-in in the block that holds their frame, at their offset in it.
  bool Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int block,
               unsigned varySeed);

  // Component state, and the same bytes handed to the controller on load.
  bool SaveState(std::vector<unsigned char>& bytes);
  bool LoadState(const std::vector<unsigned char>& bytes, Vst3Result& componentResult);

private:
  bool Fail(const std::string& why);

  HostApplication& mHost;
  ComponentHandler& mHandler;
  Vst3Component* mComponent = nullptr;
  Vst3AudioProcessor* mProcessor = nullptr;
  Vst3EditController* mController = nullptr;
  Vst3ConnectionPoint* mComponentConnection = nullptr;
  Vst3ConnectionPoint* mControllerConnection = nullptr;
  bool mSplit = false;
  bool mControllerInitialized = false;
  bool mActive = false;
  bool mUseDouble = false;
  int mChannels = 2;
  double mSampleRate = 44100.0;
  ParameterChanges mChanges;
  ParameterChanges mOutputChanges;
  std::vector<std::pair<Vst3ParamId, Vst3ParamValue>> mPending;
  std::vector<ScheduledChange> mSchedule;
  std::string mError;
};
