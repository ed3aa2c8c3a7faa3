#include "graphics/EditorFactory.h"
#include "x11/IX11Editor.h"

IGraphicsRaster* CreatePlatformEditor(IEffectBase* plug, int width, int height, int frameRate,
                                      void* moduleInstance)
{
  IX11Editor* editor = new IX11Editor(plug, width, height, frameRate);
  editor->SetModuleInstance(moduleInstance);
  return editor;
}
