#include "graphics/EditorFactory.h"
#include "graphics/IHeadlessEditor.h"

// Alone in its file: a binary that links a window layer's factory object leaves this one unused.
IGraphicsRaster* CreatePlatformEditor(IParameterAccess* params, int width, int height, int frameRate,
                                      void* moduleInstance)
{
  IHeadlessEditor* editor = new IHeadlessEditor(params, width, height, frameRate);
  editor->SetModuleInstance(moduleInstance);
  return editor;
}
