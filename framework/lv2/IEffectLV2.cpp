#include "lv2/IEffectLV2.h"

#include <cmath>
#include <new>

#include "core/IParameter.h"

IEffectLV2::IEffectLV2(IEffectBase* product, double sampleRate, const ILV2ExtraPort* extraPorts,
                       int extraPortCount)
  : mProduct(product),
    mControls(LeadingParams(product->ParamCount(), extraPorts, extraPorts ? extraPortCount : 0), nullptr),
    mLastControls(mControls.size(), 0.0f), mInputs(product->InputCount(), nullptr),
    mOutputs(product->OutputCount(), nullptr), mExtraPorts(extraPorts),
    mExtras(extraPorts ? static_cast<size_t>(extraPortCount) : 0u, nullptr)
{
  for (size_t i = 0; i < mExtras.size(); ++i)
    mLastExtras.push_back(static_cast<float>(mExtraPorts[i].defaultValue));
  IEffectBase& p = *mProduct;
  // The product is not in use yet, so nothing holds its lock while it is waived.
  p.DeclareCallsSerialised();
  p.SetInputConnections(0, p.InputCount(), true);
  p.SetOutputConnections(0, p.OutputCount(), true);
  p.ApplyBlockSize(kSliceFrames);
  // The same start as a VST host's: every parameter announced, then the rate. A rate of zero,
  // below zero or not a number cannot design a filter; the product's fallback design stays.
  for (int i = 0, n = p.ParamCount(); i < n; ++i)
  {
    if (i < static_cast<int>(mLastControls.size()))
      mLastControls[size_t(i)] = static_cast<float>(p.Param(i)->Value());
    p.ParamChanged(i);
  }
  if (std::isfinite(sampleRate) && sampleRate > 0.0)
    p.StoreSampleRate(sampleRate);
  p.PrepareProcessing();
}

IEffectLV2::~IEffectLV2() { delete mProduct; }

void IEffectLV2::Connect(uint32_t port, void* data)
{
  const size_t nControls = mControls.size();
  const size_t nInputs = mInputs.size();
  if (port < nControls)
    mControls[port] = static_cast<const float*>(data);
  else if (port < nControls + nInputs)
    mInputs[port - nControls] = static_cast<float*>(data);
  else if (port < nControls + nInputs + mOutputs.size())
    mOutputs[port - nControls - nInputs] = static_cast<float*>(data);
  else if (port < nControls + nInputs + mOutputs.size() + mExtras.size())
    mExtras[port - nControls - nInputs - mOutputs.size()] = static_cast<float*>(data);
}

void IEffectLV2::ApplyHostValue(int index, float v)
{
  IParameter* param = mProduct->Param(index);
  if (!param)
    return;
  // The host's value in parameter units becomes the position a VST host would send, clamped to
  // the range, and takes the VST parameter path from there: enumerations round to the nearest
  // value, so automation interpolated to 0.9999 selects 1.
  param->SetFromNormalized(param->ToNormalized(static_cast<double>(v)));
  mProduct->ParamChanged(index);
}

void IEffectLV2::ApplyExtraPorts()
{
  for (size_t i = 0; i < mExtras.size(); ++i)
  {
    if (!mExtras[i] || mExtraPorts[i].role == ILV2PortRole::Latency)
      continue;
    const float v = *mExtras[i];
    if (std::isnan(v) || v == mLastExtras[i])
      continue;
    mLastExtras[i] = v;
    switch (mExtraPorts[i].role)
    {
    case ILV2PortRole::Enabled:
      // A toggle is on above 0.
      mProduct->SetBypassed(!(v > 0.0f));
      break;
    case ILV2PortRole::Parameter:
      ApplyHostValue(mExtraPorts[i].param, v);
      break;
    case ILV2PortRole::Latency:
      break;
    }
  }
}

void IEffectLV2::WriteOutputPorts()
{
  for (size_t i = 0; i < mExtras.size(); ++i)
    if (mExtras[i] && mExtraPorts[i].role == ILV2PortRole::Latency)
      *mExtras[i] = static_cast<float>(mProduct->Latency());
}

void IEffectLV2::ApplyControlPorts()
{
  for (size_t i = 0; i < mControls.size(); ++i)
  {
    if (!mControls[i])
      continue;
    const float v = *mControls[i];
    // A NaN keeps the last value; an unchanged one costs no redesign.
    if (std::isnan(v) || v == mLastControls[i])
      continue;
    mLastControls[i] = v;
    ApplyHostValue(static_cast<int>(i), v);
  }
}

void IEffectLV2::Process(uint32_t frames)
{
  for (float* buffer : mInputs)
    if (!buffer)
      return;
  for (float* buffer : mOutputs)
    if (!buffer)
      return;
  ApplyControlPorts();
  ApplyExtraPorts();
  WriteOutputPorts();
  // The core widens every input before it writes any output, so a host may pass one buffer as
  // both. The product's calls are serialised (see the constructor), so this takes no lock.
  const int n = frames > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(frames);
  mProduct->ProcessFloat(mInputs.data(), mOutputs.data(), n, false);
}

LV2_Handle IEffectLV2::Instantiate(const LV2_Descriptor* descriptor, double sampleRate,
                                   const char* /*bundlePath*/, const LV2_Feature* const* /*features*/)
{
  const ILV2PluginEntry* entry = reinterpret_cast<const ILV2PluginEntry*>(descriptor);
  IEffectBase* product = entry->create();
  if (!product)
    return nullptr;
  IEffectLV2* instance =
      new (std::nothrow) IEffectLV2(product, sampleRate, entry->extraPorts, entry->extraPortCount);
  if (!instance)
    delete product;
  return instance;
}

void IEffectLV2::ConnectPort(LV2_Handle instance, uint32_t port, void* data)
{
  static_cast<IEffectLV2*>(instance)->Connect(port, data);
}

// LV2 hosts re-activate an instance to flush it (after a transport jump, on leaving bypass), so
// every activation starts from a clean history, unlike a VST host's switch-on.
void IEffectLV2::Activate(LV2_Handle instance)
{
  IEffectBase& product = *static_cast<IEffectLV2*>(instance)->mProduct;
  product.ClearSignalHistory();
  product.ActivationChanged(true);
}

void IEffectLV2::Run(LV2_Handle instance, uint32_t frames)
{
  static_cast<IEffectLV2*>(instance)->Process(frames);
}

// As a VST host's switch-off: the product may prepare for the next start.
void IEffectLV2::Deactivate(LV2_Handle instance)
{
  IEffectBase& product = *static_cast<IEffectLV2*>(instance)->mProduct;
  product.ActivationChanged(false);
  product.PrepareProcessing();
}

void IEffectLV2::Cleanup(LV2_Handle instance) { delete static_cast<IEffectLV2*>(instance); }

// All state is in the ports: no state, worker or options interface.
const void* IEffectLV2::ExtensionData(const char* /*uri*/) { return nullptr; }
