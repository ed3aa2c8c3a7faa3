#pragma once
// The editor class of this platform: the Win32 child window on Windows, the headless editor
// elsewhere. Both take (plug-in, width, height, frame rate) and a module instance for resources.

#ifdef _WIN32
#include "win32/IEditorWindow.h"
using PlatformEditor = IEditorWindow;
#else
#include "graphics/IHeadlessEditor.h"
using PlatformEditor = IHeadlessEditor;
#endif
