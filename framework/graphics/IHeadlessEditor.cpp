#include "graphics/IHeadlessEditor.h"

#include "core/GrowBuffer.h"
#include "graphics/BitmapCache.h"

namespace
{
void SetEmptyText(GrowBuffer* result)
{
  if (!result)
    return;
  if (char* text = static_cast<char*>(result->Resize(1)))
    text[0] = '\0';
}
} // namespace

IHeadlessEditor::IHeadlessEditor(IEffectBase* plug, int width, int height, int frameRate)
    : IGraphicsRaster(plug, width, height, frameRate)
{
}

IHeadlessEditor::~IHeadlessEditor() = default;

bool IHeadlessEditor::PresentRegion(const IBounds& region)
{
  ++mPresentCount;
  mLastPresented = region;
  return true;
}

bool IHeadlessEditor::DrawTextInBounds(const ITextStyle&, const char*, const IBounds&)
{
  return false;
}

void IHeadlessEditor::OpenValueEntry(IControl* control, IParameter* parameter)
{
  ++mValueEntryCount;
  mValueEntryControl = control;
  mValueEntryParameter = parameter;
}

void IHeadlessEditor::HostDirectory(GrowBuffer* result)
{
  SetEmptyText(result);
}

void IHeadlessEditor::PluginDirectory(GrowBuffer* result)
{
  SetEmptyText(result);
}

void IHeadlessEditor::AskForFile(GrowBuffer* result, int, const char*)
{
  SetEmptyText(result);
}

bool IHeadlessEditor::AskForColour(IRgba*, const char*)
{
  return false;
}

bool IHeadlessEditor::OpenLink(const char*, const char*, const char*, const char*)
{
  return false;
}

void* IHeadlessEditor::OpenEditorWindow(void*)
{
  return nullptr;
}

void IHeadlessEditor::CloseEditorWindow() {}

void* IHeadlessEditor::WindowHandle() const
{
  return nullptr;
}

RasterBitmap* IHeadlessEditor::LoadImageResource(int id, const char* name)
{
  return DecodeImageResource(mModuleInstance, id, name);
}
