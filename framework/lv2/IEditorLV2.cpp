#include "lv2/IEditorLV2.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2_util.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "core/IEditorView.h"

namespace
{
// The host's ui:scaleFactor among the options it passes (a float, or a double); 0 without one.
double HostScaleFactor(const LV2_Feature* const* features)
{
  const auto* map = static_cast<const LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map));
  const auto* options = static_cast<const LV2_Options_Option*>(lv2_features_data(features, LV2_OPTIONS__options));
  if (!map || !options)
    return 0.0;
  const LV2_URID scaleFactor = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
  const LV2_URID doubleType = map->map(map->handle, LV2_ATOM__Double);
  for (const LV2_Options_Option* o = options; o->key || o->value; ++o)
  {
    if (o->key != scaleFactor || !o->value)
      continue;
    if (o->type == floatType && o->size == sizeof(float))
      return *static_cast<const float*>(o->value);
    if (o->type == doubleType && o->size == sizeof(double))
      return *static_cast<const double*>(o->value);
  }
  return 0.0;
}

std::vector<uint32_t> ParamPorts(const ILV2UIEntry& entry)
{
  const int extras = entry.extraPorts ? entry.extraPortCount : 0;
  const int leading = LeadingParams(entry.paramCount, entry.extraPorts, extras);
  std::vector<uint32_t> ports;
  for (int i = 0; i < entry.paramCount; ++i)
  {
    const int port = PortOfParam(i, leading, entry.extraPorts, extras, entry.firstExtraPort);
    ports.push_back(port < 0 ? UINT32_MAX : static_cast<uint32_t>(port));
  }
  return ports;
}
} // namespace

IEditorLV2::IEditorLV2(const ILV2UIEntry& entry, const ILV2UIFeatures& features, double scale)
  : mParams(entry.params, entry.paramCount, ParamPorts(entry), features), mEntry(entry), mScale(scale)
{
}

IEditorLV2::~IEditorLV2()
{
  if (mEditor)
    mEditor->CloseEditorWindow();
}

void* IEditorLV2::Open(void* parent)
{
  mEditor.reset(mEntry.buildEditor(&mParams));
  if (!mEditor)
    return nullptr;
  // The host's scale is its hint: it beats the screen and the player's default.
  if (mScale > 0.0)
    mEditor->SetHostScale(mScale);
  for (int i = 0, n = mParams.ParamCount(); i < n; ++i)
    mEditor->ShowParamValue(i, mParams.NormalisedValue(i), true);
  mEditor->PrepareSurfaces();
  void* window = mEditor->OpenEditorWindow(parent);
  if (window)
    mParams.UpdateEditorRect(mEditor->Width(), mEditor->Height());
  return window;
}

LV2UI_Handle IEditorLV2::Instantiate(const LV2UI_Descriptor* descriptor, const char* pluginUri,
                                     const char* /*bundlePath*/, LV2UI_Write_Function write,
                                     LV2UI_Controller controller, LV2UI_Widget* widget,
                                     const LV2_Feature* const* features)
{
  const ILV2UIEntry& entry = *reinterpret_cast<const ILV2UIEntry*>(descriptor);
  if (!pluginUri || std::strcmp(pluginUri, entry.pluginUri) != 0 || !write || !widget)
    return nullptr;
  // A parent whose data is null is window 0, which no panel can open in.
  void* parent = lv2_features_data(features, LV2_UI__parent);
  if (!parent)
    return nullptr;
  ILV2UIFeatures host;
  host.write = write;
  host.controller = controller;
  host.touch = static_cast<const LV2UI_Touch*>(lv2_features_data(features, LV2_UI__touch));
  host.resize = static_cast<const LV2UI_Resize*>(lv2_features_data(features, LV2_UI__resize));

  IEditorLV2* ui = new (std::nothrow) IEditorLV2(entry, host, HostScaleFactor(features));
  void* window = ui ? ui->Open(parent) : nullptr;
  if (!window)
  {
    delete ui;
    return nullptr;
  }
  *widget = window;
  return ui;
}

void IEditorLV2::Cleanup(LV2UI_Handle handle) { delete static_cast<IEditorLV2*>(handle); }

// A value from the host is shown, never sent back.
void IEditorLV2::PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format,
                           const void* buffer)
{
  // Only plain control values (format 0, one float) concern the panel.
  if (format != 0 || bufferSize != sizeof(float) || !buffer)
    return;
  IEditorLV2& ui = *static_cast<IEditorLV2*>(handle);
  float value;
  std::memcpy(&value, buffer, sizeof value);
  // The panel sees the bypass through its parameter view and shows it on its next tick.
  if (ui.mEntry.enabledPort >= 0 && port == static_cast<uint32_t>(ui.mEntry.enabledPort))
  {
    ui.mParams.TakeHostEnabled(value);
    return;
  }
  const int index = ui.mParams.ParamOfPort(port);
  if (index < 0)
    return;
  if (ui.mParams.TakeHostValue(index, value))
    ui.mEditor->ShowParamValue(index, ui.mParams.NormalisedValue(index), true);
}

// The host's idle call drives the panel's tick: events are handled and dirty controls painted,
// and it returns at once when there is nothing to do.
int IEditorLV2::Idle(LV2UI_Handle handle)
{
  static_cast<IEditorLV2*>(handle)->mEditor->IdleEditorWindow();
  return 0;
}

const void* IEditorLV2::ExtensionData(const char* uri)
{
  static const LV2UI_Idle_Interface idle = {Idle};
  return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idle : nullptr;
}
