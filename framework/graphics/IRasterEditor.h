#pragma once
// The drawing layer with what every editor outside Windows shares: the system services only
// Windows offers (file and colour dialogs, links, module directories) answered empty. The
// headless editor and the X11 editor build on it.

#include "graphics/IGraphicsRaster.h"

class IRasterEditor : public IGraphicsRaster
{
public:
  IRasterEditor(IParameterAccess* params, int width, int height, int frameRate);

  void HostDirectory(GrowBuffer* result) override;
  void PluginDirectory(GrowBuffer* result) override;
  void AskForFile(GrowBuffer* result, int action, const char* directory) override;
  bool AskForColour(IRgba* colour, const char* prompt) override;
  bool OpenLink(const char* url, const char* title, const char* confirmText,
                const char* errorText) override;
};
