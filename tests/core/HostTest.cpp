/*
 * Checks how a host's product name becomes a HostKind. The static lookup is tested with a list of
 * names, then SetHost is shown to store the kind together with the version. The bounded length of
 * the search and the lowercase copy have tests of their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestEffect.h"

namespace
{
struct HostCase
{
  const char* product;
  HostKind kind;
};

class HostLookUp : public ::testing::TestWithParam<HostCase>
{
};

TEST_P(HostLookUp, ClassifiesByTheFirstWordFoundInTableOrder)
{
  EXPECT_EQ(IEffectBase::LookUpHostKind(GetParam().product), GetParam().kind) << GetParam().product;
}

// A word matches anywhere in the name and in either case, so "Deliver" counts as Live. When two
// words occur, the earlier table entry wins, wherever each stands in the name: "Nuendo with Cubase
// engine" is Cubase.
INSTANTIATE_TEST_SUITE_P(
  IEffectBase, HostLookUp,
  ::testing::Values(HostCase{"REAPER", kHostReaper}, HostCase{"Cubase VST", kHostCubase},
                    HostCase{"Nuendo with Cubase engine", kHostCubase},
                    HostCase{"Nuendo 4", kHostNuendo},
                    HostCase{"Samplitude Live", kHostSamplitude}, HostCase{"Deliver", kHostLive},
                    HostCase{"Adobe Audition", kHostAudition}, HostCase{"FL Fruity Loops", kHostFruity},
                    HostCase{"SAWStudio64", kHostSawStudio}, HostCase{"Digital Performer", kHostDigital},
                    HostCase{"Chainer", kHostChainer}, HostCase{"Forte 4", kHostForte},
                    HostCase{"Orion Platinum", kHostOrion}, HostCase{"Logic Pro", kHostLogic},
                    HostCase{"Melodyne", kHostMelodyne}, HostCase{"vstmanlib", kHostVstManLib},
                    HostCase{"AU Lab", kHostUnknown}, HostCase{"AULab", kHostAULab},
                    HostCase{"Cakewalk SONAR", kHostCakewalk}, HostCase{"", kHostUnknown},
                    HostCase{nullptr, kHostUnknown}, HostCase{"Ardour", kHostUnknown}));

TEST(IEffectBase, SetHostStoresKindAndVersion)
{
  TestEffect effect;
  effect.SetHost("Reaper", 0x060B00);
  EXPECT_EQ(effect.GetHostKind(), kHostReaper);
  EXPECT_EQ(effect.QueryHost(), kHostReaper);
  EXPECT_EQ(effect.HostVersion(), 0x060B00);
  // An empty name still counts as asked, so the kind becomes kHostUnknown and does not return to
  // kHostNotAsked.
  effect.SetHost("", 0);
  EXPECT_EQ(effect.GetHostKind(), kHostUnknown);
}

TEST(IEffectBase, LongProductNamesAreMatchedWithinABoundedCopy)
{
  // At offset 300 the word lies beyond the part that is searched; at offset 200 it is still
  // inside.
  const std::string longName = std::string(300, 'a') + "reaper";
  EXPECT_EQ(IEffectBase::LookUpHostKind(longName.c_str()), kHostUnknown);
  EXPECT_EQ(IEffectBase::LookUpHostKind((std::string(200, 'a') + "REAPER").c_str()), kHostReaper);
}

TEST(IEffectBase, CopyLowercaseMapsOnlyAsciiCapitals)
{
  // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so a range that is off by one would
  // change them.
  const char in[] = "AbZ-09@[\xC4]";
  char out[sizeof in];
  // With no zero left in the buffer, the comparison holds only if the copy writes its own
  // terminator.
  std::memset(out, 'x', sizeof out);
  IEffectBase::CopyLowercase(out, in);
  EXPECT_STREQ(out, "abz-09@[\xC4]");
}
} // namespace
