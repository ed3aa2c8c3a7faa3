#include "lv2/IEditorLV2.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/IEditorView.h"
#include "core/IEffectBase.h"
#include "core/IParameter.h"

namespace
{
// The UI's core owns no channels, programs or identity: the DSP has them.
constexpr char kNoChannels[] = "0-0";

const void* FeatureData(const LV2_Feature* const* features, const char* uri, bool& found)
{
  found = false;
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (std::strcmp((*f)->URI, uri) == 0)
    {
      found = true;
      return (*f)->data;
    }
  return nullptr;
}
} // namespace

IEditorLV2::IEditorLV2(IEffectBase* plug, const ILV2UIFeatures& features) : mPlug(plug), mHost(*plug, features)
{
  mPlug->ConnectHost(&mHost);
}

IEditorLV2::~IEditorLV2()
{
  if (IEditorView* editor = mPlug->Editor())
    editor->CloseEditorWindow();
  delete mPlug;
}

LV2UI_Handle IEditorLV2::Instantiate(const LV2UI_Descriptor* descriptor, const char* pluginUri,
                                     const char* /*bundlePath*/, LV2UI_Write_Function write,
                                     LV2UI_Controller controller, LV2UI_Widget* widget,
                                     const LV2_Feature* const* features)
{
  const ILV2UIEntry& entry = *reinterpret_cast<const ILV2UIEntry*>(descriptor);
  if (!pluginUri || std::strcmp(pluginUri, entry.pluginUri) != 0 || !write || !widget)
    return nullptr;
  bool found = false;
  void* parent = const_cast<void*>(FeatureData(features, LV2_UI__parent, found));
  if (!found)
    return nullptr;
  ILV2UIFeatures host;
  host.write = write;
  host.controller = controller;
  host.touch = static_cast<const LV2UI_Touch*>(FeatureData(features, LV2_UI__touch, found));
  host.resize = static_cast<const LV2UI_Resize*>(FeatureData(features, LV2_UI__resize, found));

  IEffectBase* plug = new (std::nothrow)
      IEffectBase(entry.paramCount, kNoChannels, 0, "", "", "", 0, 0, 0, 0, false, false, false);
  if (!plug)
    return nullptr;
  plug->DefineParams(entry.params, entry.paramCount);
  std::unique_ptr<IEditorLV2> ui(new (std::nothrow) IEditorLV2(plug, host));
  if (!ui)
  {
    delete plug;
    return nullptr;
  }
  IEditorView* editor = entry.buildEditor(plug);
  plug->AttachEditor(editor);
  void* window = editor ? editor->OpenEditorWindow(parent) : nullptr;
  if (!window)
    return nullptr;
  *widget = window;
  ui->mHost.UpdateEditorRect(editor->Width(), editor->Height());
  return ui.release();
}

void IEditorLV2::Cleanup(LV2UI_Handle handle) { delete static_cast<IEditorLV2*>(handle); }

void IEditorLV2::ShowPortValue(int index, float value)
{
  IParameter* param = mPlug->Param(index);
  if (!param || std::isnan(value))
    return;
  IScopedLock lock(mPlug->Lock());
  const double normalised = param->ToNormalized(static_cast<double>(value));
  param->SetFromNormalized(normalised);
  if (IEditorView* editor = mPlug->Editor())
    editor->ShowParamValue(index, normalised, true);
}

void IEditorLV2::PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format,
                           const void* buffer)
{
  // Only plain control values (format 0, one float) concern the panel.
  if (format != 0 || bufferSize != sizeof(float) || !buffer)
    return;
  IEditorLV2& ui = *static_cast<IEditorLV2*>(handle);
  if (port >= static_cast<uint32_t>(ui.mPlug->ParamCount()))
    return;
  float value;
  std::memcpy(&value, buffer, sizeof value);
  ui.ShowPortValue(static_cast<int>(port), value);
}

// The host's idle call drives the panel's tick: events are handled and dirty controls painted,
// and it returns at once when there is nothing to do.
int IEditorLV2::Idle(LV2UI_Handle handle)
{
  if (IEditorView* editor = static_cast<IEditorLV2*>(handle)->mPlug->Editor())
    editor->IdleEditorWindow();
  return 0;
}

const void* IEditorLV2::ExtensionData(const char* uri)
{
  static const LV2UI_Idle_Interface idle = {Idle};
  return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idle : nullptr;
}
