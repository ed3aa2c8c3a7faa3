// The version a user sees must be the project's everywhere the built library shows one: the
// effect record a host reads and the information panel drawn from the artwork it carries.

#include <gtest/gtest.h>

#include <OrvVersion.h>

#include <fstream>
#include <iterator>
#include <string>

#include "PluginModule.h"
#include "VstAbi.h"

namespace
{
VstIntPtr VSTCALLBACK SilentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
  return opcode == audioMasterVersion ? kVstVersion : 0;
}
} // namespace

TEST(Version, EffectRecordCarriesTheProjectVersion)
{
  PluginModule library;
  ASSERT_TRUE(library.Load(ORV_PLUGIN_PATH)) << library.Error();
  VstPluginMainProc entry = library.MainEntry();
  ASSERT_TRUE(entry);
  AEffect* effect = entry(SilentHost);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->version, ORV_VERSION_MAJOR * 10000 + ORV_VERSION_MINOR * 100 + ORV_VERSION_PATCH);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST(Version, InformationPanelInTheLibraryIsTheProjectVersion)
{
  // The artwork generator letters the panel with the version it records in the image's
  // "Version" text chunk; the library embeds the image byte for byte.
  std::ifstream file(HostPath(ORV_PLUGIN_PATH), std::ios::binary);
  ASSERT_TRUE(file);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string chunk = std::string("tEXtVersion", 11) + '\0' + ORV_VERSION_STRING;
  const size_t at = bytes.find(chunk);
  ASSERT_NE(at, std::string::npos);
  // The chunk's length field: exactly this keyword and version, not a longer version string.
  ASSERT_GE(at, 4u);
  const size_t length = (size_t(static_cast<unsigned char>(bytes[at - 4])) << 24) |
                        (size_t(static_cast<unsigned char>(bytes[at - 3])) << 16) |
                        (size_t(static_cast<unsigned char>(bytes[at - 2])) << 8) |
                        size_t(static_cast<unsigned char>(bytes[at - 1]));
  EXPECT_EQ(length, chunk.size() - 4);
}
