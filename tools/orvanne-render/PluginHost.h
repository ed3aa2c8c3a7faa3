#pragma once
// The host side of the VST 2.4 interface, as much of it as an offline renderer needs: load the
// library, create instances through its entry point, and talk to each instance only through
// its effect record.

#include "ParamSettings.h"
#include "PluginModule.h"
#include "vst/VstAbi.h"

#include <cstdint>
#include <string>
#include <vector>

class PluginInstance;

class PluginLibrary
{
public:
  // Loads the library and finds its entry point; prints the reason on failure.
  bool Load(const std::string& path);
  const std::string& Path() const { return mPath; }
  // Uses an entry point linked into this program instead of a library file; `name` stands for the
  // library's path in messages.
  void UseLinkedEntry(VstPluginMainProc entry, const std::string& name);

  // A new, opened instance (effOpen sent), or null with the reason printed.
  PluginInstance* NewInstance();

private:
  PluginModule mModule;
  VstPluginMainProc mEntry = nullptr;
  std::string mPath;
};

class PluginInstance final : public SettingsProbe
{
public:
  explicit PluginInstance(AEffect* effect);
  ~PluginInstance(); // effClose
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  int ParamCount() const override { return mEffect->numParams; }
  int ProgramCount() const override { return mEffect->numPrograms; }
  int InputCount() const { return mEffect->numInputs; }
  int OutputCount() const { return mEffect->numOutputs; }
  bool CanProcessDouble() const;
  // The frames the plug-in delays its output by (its initialDelay), as it reports them now: none
  // for a negative figure, at most kMaxLatency.
  int Latency() const;
  static constexpr int kMaxLatency = 1 << 20;
  std::string EffectName();

  std::string ParamName(int index) override;
  std::string ParamDisplay(int index) override;
  std::string ParamLabel(int index);
  float GetParam(int index) override;
  void SetParam(int index, float normalised) override;
  // The parameters a program holds, in index order: those the plug-in lets hosts automate. A
  // setting of the instance (Orvanne's Quality) is none of them. A plug-in that answers no for
  // every parameter has not answered at all (the dispatcher's default), and all count.
  std::vector<int> ProgramParams();

  std::string ProgramName(int index) override;
  int CurrentProgram();
  void SetProgram(int index);

  int32_t UniqueId() const { return mEffect->uniqueID; }
  int32_t Version() const { return mEffect->version; }
  // The plug-in keeps its programs and banks as opaque chunks rather than parameter values.
  bool UsesChunks() const { return (mEffect->flags & effFlagsProgramChunks) != 0; }
  std::string CurrentProgramName();
  void SetCurrentProgramName(const std::string& name);

  // The plug-in's own chunk bytes: its whole state (the bank chunk, as --state keeps it) or
  // its current program.
  enum class ChunkScope
  {
    Bank,
    Program,
  };
  bool GetState(std::vector<uint8_t>& bytes, ChunkScope scope = ChunkScope::Bank);
  bool SetState(const std::vector<uint8_t>& bytes, ChunkScope scope = ChunkScope::Bank);

  // Rate, block size and channel layout; `channels` inputs and as many outputs.
  void Configure(double sampleRate, int blockSize, int channels, bool doublePrecision);
  void Resume();
  void Suspend();

  // At most the configured block size per call; one buffer per configured channel.
  void Process(float** inputs, float** outputs, int frames);
  void Process(double** inputs, double** outputs, int frames);

  // Answers for the host callback.
  double SampleRate() const { return mSampleRate; }
  int BlockSize() const { return mBlockSize; }
  VstTimeInfo* TimeInfo();

private:
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  std::string Text(VstInt32 opcode, VstInt32 index);

  AEffect* mEffect;
  double mSampleRate = 44100.0;
  int mBlockSize = 512;
  double mSamplePos = 0.0;
  bool mResumed = false;
  VstTimeInfo mTime = {};
};
