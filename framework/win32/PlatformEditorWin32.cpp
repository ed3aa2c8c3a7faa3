#include "graphics/EditorFactory.h"
#include "win32/IEditorWindow.h"

IGraphicsRaster* CreatePlatformEditor(IEffectBase* plug, int width, int height, int frameRate,
                                      void* moduleInstance)
{
  IEditorWindow* editor = new IEditorWindow(plug, width, height, frameRate);
  editor->SetModuleInstance(moduleInstance);
  return editor;
}
