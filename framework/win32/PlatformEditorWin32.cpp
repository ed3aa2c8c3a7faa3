/*
 * Allocates the Win32 editor, hands it the module instance before anyone else sees it and returns
 * it as IGraphicsRaster.
 */
#include "graphics/EditorFactory.h"
#include "win32/IEditorWindow.h"

IGraphicsRaster* CreatePlatformEditor(IParameterAccess* params, int width, int height, int frameRate,
                                      void* moduleInstance)
{
  IEditorWindow* editor = new IEditorWindow(params, width, height, frameRate);
  editor->SetModuleInstance(moduleInstance);
  return editor;
}
