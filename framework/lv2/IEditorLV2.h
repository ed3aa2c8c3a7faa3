#pragma once
// The LV2 X11 UI: the product's editor panel inside the host's parent window, over a view of the
// parameters whose values travel through the UI's ports (ILV2UIParams). It never touches the DSP
// instance, so any number of UIs may be open at once; each has its own window and display
// connection, and nothing is shared between them but the process-wide bitmap cache.

#include <lv2/ui/ui.h>

#include <memory>

#include "core/ParamDef.h"
#include "lv2/ILV2Ports.h"
#include "lv2/ILV2UIParams.h"

class IEditorView;

struct ILV2UIEntry
{
  LV2UI_Descriptor descriptor;
  // The plug-in this UI belongs to; a host asking for another gets no UI.
  const char* pluginUri;
  // The product's parameter table.
  const ParamDef* params;
  int paramCount;
  // Builds the product's panel over `params` (CreateProductEditor).
  IEditorView* (*buildEditor)(IParameterAccess* params);
  // The lv2:enabled port, whose value tells the panel whether the host has the plug-in bypassed;
  // -1 without one.
  int enabledPort;
  // The DSP's extra ports (ILV2Ports.h), from port `firstExtraPort` on: where the parameters they
  // carry are written.
  const ILV2ExtraPort* extraPorts;
  int extraPortCount;
  int firstExtraPort;
};

class IEditorLV2
{
public:
  // `scale` is the host's ui:scaleFactor, 0 when it gave none.
  IEditorLV2(const ILV2UIEntry& entry, const ILV2UIFeatures& features, double scale);
  ~IEditorLV2();
  IEditorLV2(const IEditorLV2&) = delete;
  IEditorLV2& operator=(const IEditorLV2&) = delete;

  // The URIs and the table must live as long as the library (literals and constexpr data do).
  static constexpr ILV2UIEntry Entry(const char* uiUri, const char* pluginUri, const ParamDef* params,
                                     int paramCount, IEditorView* (*buildEditor)(IParameterAccess*),
                                     int enabledPort = -1, const ILV2ExtraPort* extraPorts = nullptr,
                                     int extraPortCount = 0, int firstExtraPort = 0)
  {
    return ILV2UIEntry{{uiUri, Instantiate, Cleanup, PortEvent, ExtensionData},
                       pluginUri,
                       params,
                       paramCount,
                       buildEditor,
                       enabledPort,
                       extraPorts,
                       extraPortCount,
                       firstExtraPort};
  }

private:
  static LV2UI_Handle Instantiate(const LV2UI_Descriptor* descriptor, const char* pluginUri,
                                  const char* bundlePath, LV2UI_Write_Function write,
                                  LV2UI_Controller controller, LV2UI_Widget* widget,
                                  const LV2_Feature* const* features);
  static void Cleanup(LV2UI_Handle handle);
  static void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format,
                        const void* buffer);
  static const void* ExtensionData(const char* uri);
  static int Idle(LV2UI_Handle handle);

  // The panel in `parent`, showing the current values; the window's id, or null.
  void* Open(void* parent);

  ILV2UIParams mParams;
  std::unique_ptr<IEditorView> mEditor;
  const ILV2UIEntry& mEntry;
  double mScale;
};
