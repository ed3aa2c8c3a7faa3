/*
 * Allocates the X11 editor, hands it the module instance before anyone else sees it and returns it
 * as IGraphicsRaster.
 */
#include "graphics/EditorFactory.h"
#include "x11/IX11Editor.h"

IGraphicsRaster* CreatePlatformEditor(IParameterAccess* params, int width, int height, int frameRate,
                                      void* moduleInstance)
{
  IX11Editor* editor = new IX11Editor(params, width, height, frameRate);
  editor->SetModuleInstance(moduleInstance);
  return editor;
}
