/*
 * Turns a plug-in's entry point, from a loaded module or linked in, into instances the renderer
 * drives by opcode, and answers what the plug-in asks back. NewInstance checks the effect record
 * before wrapping it; the wrapper's constructor then opens the effect and its destructor closes
 * it. HostCallback finds the wrapper through the effect's `user` field, so rate, block size and
 * position are answered per instance. A render calls Configure, Resume, Process block by block,
 * then Suspend.
 */
#include "PluginHost.h"

#include "HostText.h"
#include "Report.h"

#include <OrvVersion.h>

namespace
{
// This program's version, in the decimal form hosts answer it.
constexpr VstInt32 kHostVendorVersion = ORV_VERSION_MAJOR * 10000 + ORV_VERSION_MINOR * 100 + ORV_VERSION_PATCH;
constexpr VstIntPtr kProcessLevelOffline = 4;  // audioMasterGetCurrentProcessLevel: rendering offline
constexpr VstIntPtr kProcessPrecision32 = 0;
constexpr VstIntPtr kProcessPrecision64 = 1;
// Roomier than any VST text limit, so a plug-in that writes past its limit does not corrupt us.
constexpr size_t kTextBufferSize = 256;

VstIntPtr VSTCALLBACK HostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
  // `user` belongs to the host; it is set as soon as VSTPluginMain returns, so calls made from
  // inside the plug-in's constructor see null and get the defaults.
  PluginInstance* instance = effect ? static_cast<PluginInstance*>(effect->user) : nullptr;
  switch (opcode)
  {
  case audioMasterVersion:
    return kVstVersion;
  case audioMasterGetTime:
    return instance ? reinterpret_cast<VstIntPtr>(instance->TimeInfo()) : 0;
  // The reply is an integer, so 44100.5 Hz is answered as 44100; TimeInfo carries the unrounded
  // rate.
  case audioMasterGetSampleRate:
    return instance ? static_cast<VstIntPtr>(instance->SampleRate()) : 0;
  case audioMasterGetBlockSize:
    return instance ? instance->BlockSize() : 0;
  case audioMasterGetCurrentProcessLevel:
    return kProcessLevelOffline;
  case audioMasterGetVendorString:
    CopyHostText(ptr, "Orvanne", kVstMaxVendorStrLen);
    return ptr ? 1 : 0;
  case audioMasterGetProductString:
    CopyHostText(ptr, "orvanne-render", kVstMaxProductStrLen);
    return ptr ? 1 : 0;
  case audioMasterGetVendorVersion:
    return kHostVendorVersion;
  default:
    return 0;
  }
}
} // namespace

bool PluginLibrary::Load(const std::string& path)
{
  mPath = path;
  if (!mModule.Load(path))
  {
    const std::string& why = mModule.Error();
    return Fail("cannot load the plug-in '%s': %s", path.c_str(), why.empty() ? "unknown error" : why.c_str());
  }
  mEntry = mModule.MainEntry();
  if (!mEntry)
    return Fail("'%s' is not a VST plug-in (no VSTPluginMain)", path.c_str());
  return true;
}

void PluginLibrary::UseLinkedEntry(VstPluginMainProc entry, const std::string& name)
{
  mEntry = entry;
  mPath = name;
}

PluginInstance* PluginLibrary::NewInstance()
{
  // A missing entry point takes the same failure path as an entry point that returns null.
  AEffect* effect = mEntry ? mEntry(HostCallback) : nullptr;
  if (!effect)
  {
    Fail("the plug-in '%s' did not create an instance", mPath.c_str());
    return nullptr;
  }
  // The dispatcher is required here because the PluginInstance constructor calls it at once.
  if (effect->magic != kEffectMagic || !effect->dispatcher)
  {
    Fail("'%s' returned something that is not a VST effect", mPath.c_str());
    return nullptr;
  }
  // The caller owns the instance. It keeps calling into the library's code, so it must be deleted
  // before the library is unloaded.
  return new PluginInstance(effect);
}

PluginInstance::PluginInstance(AEffect* effect)
  : mEffect(effect)
{
  // Must precede effOpen: questions asked while opening then reach this instance, which answers
  // 44100 Hz and 512 frames until Configure runs.
  mEffect->user = this;
  Dispatch(effOpen);
}

PluginInstance::~PluginInstance()
{
  if (mResumed)
    Suspend();
  // The plug-in frees its effect on effClose, so mEffect must not be used after this.
  Dispatch(effClose);
}

VstIntPtr PluginInstance::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
  return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

std::string PluginInstance::Text(VstInt32 opcode, VstInt32 index)
{
  // Starts zeroed, so a plug-in that ignores the opcode yields an empty string; the last byte is
  // zeroed again below in case the plug-in filled the buffer without ending it.
  char text[kTextBufferSize] = {};
  Dispatch(opcode, index, 0, text);
  text[kTextBufferSize - 1] = '\0';
  return text;
}

bool PluginInstance::CanProcessDouble() const
{
  // Both are needed: the double Process calls the function pointer without checking it.
  return (mEffect->flags & effFlagsCanDoubleReplacing) && mEffect->processDoubleReplacing;
}

int PluginInstance::Latency() const
{
  const VstInt32 frames = mEffect->initialDelay;
  // A delay of -5 becomes 0 and one of 2000000 becomes 1048576, which bounds the silence
  // PluginStage::Flush has to run.
  return frames < 0 ? 0 : frames > kMaxLatency ? kMaxLatency : frames;
}

std::string PluginInstance::EffectName() { return Text(effGetEffectName, 0); }
std::string PluginInstance::ParamName(int index) { return Text(effGetParamName, index); }
std::string PluginInstance::ParamDisplay(int index) { return Text(effGetParamDisplay, index); }
std::string PluginInstance::ParamLabel(int index) { return Text(effGetParamLabel, index); }
std::string PluginInstance::ProgramName(int index) { return Text(effGetProgramNameIndexed, index); }

float PluginInstance::GetParam(int index) { return mEffect->getParameter(mEffect, index); }

void PluginInstance::SetParam(int index, float normalised) { mEffect->setParameter(mEffect, index, normalised); }

std::vector<int> PluginInstance::ProgramParams()
{
  std::vector<int> automatable, all;
  for (int i = 0; i < ParamCount(); ++i)
  {
    all.push_back(i);
    if (mEffect->dispatcher(mEffect, effCanBeAutomated, i, 0, nullptr, 0.0f) == 1)
      automatable.push_back(i);
  }
  // With three parameters, answers of 1, 0, 1 give {0, 2}; answers of 0, 0, 0 give {0, 1, 2}.
  return automatable.empty() ? all : automatable;
}

int PluginInstance::CurrentProgram() { return static_cast<int>(Dispatch(effGetProgram)); }

// effSetProgram takes the program number in the value argument, not in the index.
void PluginInstance::SetProgram(int index) { Dispatch(effSetProgram, 0, index); }

std::string PluginInstance::CurrentProgramName() { return Text(effGetProgramName, 0); }

void PluginInstance::SetCurrentProgramName(const std::string& name)
{
  char text[kVstMaxProgNameLen];
  CopyHostText(text, name.c_str(), sizeof text);
  Dispatch(effSetProgramName, 0, 0, text);
}

namespace
{
// effGetChunk and effSetChunk tell a program (1) from the bank (0) by their index.
VstInt32 ChunkIndex(PluginInstance::ChunkScope scope) { return scope == PluginInstance::ChunkScope::Program ? 1 : 0; }
} // namespace

bool PluginInstance::GetState(std::vector<uint8_t>& bytes, ChunkScope scope)
{
  void* data = nullptr;
  // The plug-in stores the address of its own buffer in `data` and returns the size. That memory
  // stays the plug-in's, so the bytes are copied out before any further call; on failure `bytes`
  // is left as it was.
  VstIntPtr size = Dispatch(effGetChunk, ChunkIndex(scope), 0, &data);
  if (size <= 0 || !data)
    return false;
  const uint8_t* first = static_cast<const uint8_t*>(data);
  bytes.assign(first, first + size);
  return true;
}

bool PluginInstance::SetState(const std::vector<uint8_t>& bytes, ChunkScope scope)
{
  // The plug-in copies the bytes before it returns; the copy here only drops const.
  std::vector<uint8_t> copy(bytes);
  return Dispatch(effSetChunk, ChunkIndex(scope), static_cast<VstIntPtr>(copy.size()), copy.data()) == 1;
}

void PluginInstance::Configure(double sampleRate, int blockSize, int channels, bool doublePrecision)
{
  // Stored before the dispatches, so a plug-in that asks back during them hears the new figures.
  // RenderFile passes both already multiplied: 48000 Hz and 512 frames at 4 times oversampling
  // arrive as 192000 and 2048.
  mSampleRate = sampleRate;
  mBlockSize = blockSize;
  Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
  Dispatch(effSetBlockSize, 0, blockSize);

  VstSpeakerArrangement in = {};
  VstSpeakerArrangement out = {};
  in.numChannels = channels;
  out.numChannels = channels;
  // The input arrangement travels as an address in the integer argument, the output one in the
  // pointer argument.
  Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
  // The reply is not read; RenderFile has already turned down 64-bit renders that CanProcessDouble
  // rules out.
  Dispatch(effSetProcessPrecision, 0, doublePrecision ? kProcessPrecision64 : kProcessPrecision32);
}

void PluginInstance::Resume()
{
  Dispatch(effMainsChanged, 0, 1);
  // Tells the destructor that the effect still has to be suspended before it is closed.
  mResumed = true;
}

void PluginInstance::Suspend()
{
  Dispatch(effMainsChanged, 0, 0);
  mResumed = false;
}

void PluginInstance::Process(float** inputs, float** outputs, int frames)
{
  mEffect->processReplacing(mEffect, inputs, outputs, frames);
  // Advanced after the call, so a plug-in asking for the time inside a block gets that block's
  // first frame: with blocks of 512, the third sees 1024.
  mSamplePos += frames;
}

void PluginInstance::Process(double** inputs, double** outputs, int frames)
{
  // Call this only when CanProcessDouble holds, as the pointer may be null otherwise.
  mEffect->processDoubleReplacing(mEffect, inputs, outputs, frames);
  mSamplePos += frames;
}

VstTimeInfo* PluginInstance::TimeInfo()
{
  // Clearing the record leaves its flags zero, so tempo and transport are not marked valid. The
  // plug-in gets a pointer into this instance, and the next call overwrites what it points to.
  mTime = {};
  mTime.samplePos = mSamplePos;
  mTime.sampleRate = mSampleRate;
  return &mTime;
}
