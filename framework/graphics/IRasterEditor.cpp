/*
 * Answers requests for system services with empty text or false, leaving the colour argument
 * untouched.
 */
#include "graphics/IRasterEditor.h"

#include "core/GrowBuffer.h"

namespace
{
void SetEmptyText(GrowBuffer* result)
{
  if (!result)
    return;
  // One byte holds just the terminator; when Resize returns null there is nowhere to write it.
  if (char* text = static_cast<char*>(result->Resize(1)))
    text[0] = '\0';
}
} // namespace

IRasterEditor::IRasterEditor(IParameterAccess* params, int width, int height, int frameRate)
    : IGraphicsRaster(params, width, height, frameRate)
{
}

void IRasterEditor::HostDirectory(GrowBuffer* result) { SetEmptyText(result); }

void IRasterEditor::PluginDirectory(GrowBuffer* result) { SetEmptyText(result); }

void IRasterEditor::AskForFile(GrowBuffer* result, int, const char*) { SetEmptyText(result); }

bool IRasterEditor::AskForColour(IRgba*, const char*) { return false; }

bool IRasterEditor::OpenLink(const char*, const char*, const char*, const char*) { return false; }
