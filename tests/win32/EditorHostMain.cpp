// A minimal host around the test host's editor mode, so the window tests can drive the built
// plug-in library: load, open, resume, run the editor script, suspend, close. The host callbacks
// that matter to the editor are printed in the order they arrive, interleaved with the editor
// mode's own lines.

#include <cstdio>
#include <cstring>

#include "EditorMode.h"
#include "PluginLibrary.h"
#include "VstAbi.h"

namespace
{
VstIntPtr VSTCALLBACK HostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                   void*, float opt)
{
  switch (opcode)
  {
  case audioMasterVersion:
    return kVstVersion;
  case audioMasterAutomate:
    printf("callback automate index=%d value=%.6f\n", index, static_cast<double>(opt));
    break;
  case audioMasterBeginEdit:
    printf("callback beginEdit index=%d\n", index);
    break;
  case audioMasterEndEdit:
    printf("callback endEdit index=%d\n", index);
    break;
  case audioMasterSizeWindow:
    printf("callback sizeWindow %d x %lld\n", index, static_cast<long long>(value));
    break;
  default:
    return 0;
  }
  fflush(stdout);
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 2 || argc > 3)
  {
    fprintf(stderr, "usage: editorhost PLUGIN.dll [SCRIPT]\n");
    return 2;
  }
  PluginLibrary library;
  if (!library.Load(argv[1]))
  {
    fprintf(stderr, "editorhost: %s\n", library.Error().c_str());
    return 1;
  }
  VstPluginMainProc entry = library.Entry("VSTPluginMain");
  AEffect* effect = entry ? entry(HostCallback) : nullptr;
  if (!effect || effect->magic != kEffectMagic)
  {
    fprintf(stderr, "editorhost: no effect\n");
    return 1;
  }
  printf("flags=0x%x\n", static_cast<unsigned>(effect->flags));
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

  EditorModeOptions options;
  if (argc == 3)
    options.script = HostPath(argv[2]);
  int rc = RunEditorMode(effect, options);

  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  fflush(stdout);
  return rc;
}
