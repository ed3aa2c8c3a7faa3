// The panel's three sizes: how a factor snaps to one, how layout units become pixels, and who
// wins when the screen, the player and the host ask for different sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/EditorScale.h"

namespace
{
TEST(EditorScale, FactorsSnapToTheNearestSizeTiesGoingUp)
{
  const struct
  {
    double factor;
    int percent;
  } cases[] = {
      {1.0, 100},  {1.5, 150},  {2.0, 200}, {0.5, 100}, {1.24, 100}, {1.25, 150},
      {1.74, 150}, {1.75, 200}, {3.0, 200}, {1.0e9, 200},
      {0.0, 0},    {-1.0, 0},   {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SnapScalePercent(c.factor), c.percent) << c.factor;
}

TEST(EditorScale, UnitsBecomePixelsRoundedHalfUp)
{
  // 177 * 1.5 = 265.5 and 357 * 1.5 = 535.5 round up; negative positions round the same way.
  EXPECT_EQ(ScaledPixels(177, 150), 266);
  EXPECT_EQ(ScaledPixels(357, 150), 536);
  EXPECT_EQ(ScaledPixels(432, 200), 864);
  EXPECT_EQ(ScaledPixels(35, 100), 35);
  EXPECT_EQ(ScaledPixels(-3, 150), -4);
  EXPECT_EQ(ScaledPixels(-1, 150), -1);
}

TEST(EditorScale, PlayerBeatsScreenAndALaterHostHintBeatsBothUntilThePlayerChoosesAgain)
{
  EditorScale scale;
  EXPECT_EQ(scale.Percent(), 100);
  EXPECT_TRUE(scale.OfferScreen(200));
  EXPECT_TRUE(scale.OfferPlayer(150));
  EXPECT_FALSE(scale.OfferScreen(200)) << "the screen may not undo the player's choice";
  EXPECT_EQ(scale.Percent(), 150);
  EXPECT_TRUE(scale.OfferHost(200));
  EXPECT_FALSE(scale.OfferScreen(100));
  EXPECT_EQ(scale.Percent(), 200);
  EXPECT_EQ(scale.ChosenBy(), ScaleChooser::FromHost);
  EXPECT_TRUE(scale.OfferPlayer(100));
  EXPECT_EQ(scale.Percent(), 100);
  EXPECT_EQ(scale.PlayerPercent(), 100);
  // Sizes that are not one of the three change nothing.
  EXPECT_FALSE(scale.OfferPlayer(125));
  EXPECT_FALSE(scale.OfferHost(0));
  EXPECT_EQ(scale.Percent(), 100);
}

TEST(EditorScale, ThePlayersDefaultBeatsTheScreenButIsNoChoiceOfThisInstance)
{
  EditorScale scale;
  EXPECT_TRUE(scale.OfferPlayerDefault(150));
  EXPECT_FALSE(scale.OfferScreen(200));
  EXPECT_EQ(scale.Percent(), 150);
  EXPECT_EQ(scale.PlayerPercent(), 0);
  EXPECT_TRUE(scale.OfferHost(200));
  EXPECT_FALSE(scale.OfferPlayerDefault(100)) << "a default read later does not undo a hint";
}
} // namespace
