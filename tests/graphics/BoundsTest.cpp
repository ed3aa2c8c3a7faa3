#include <gtest/gtest.h>

#include "graphics/IBounds.h"

namespace
{
struct PairCase
{
  IBounds a, b;
  bool meets;
  IBounds intersection;
  IBounds unionAB;
};

const PairCase kPairs[] = {
  // overlapping
  {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}, {0, 0, 15, 15}},
  // b touches a's right edge: meets (and the intersection is a zero-width strip)
  {{0, 0, 10, 10}, {10, 0, 20, 10}, true, {10, 0, 10, 10}, {0, 0, 20, 10}},
  // b touches a's left edge: does not meet
  {{10, 0, 20, 10}, {0, 0, 10, 10}, false, {}, {0, 0, 20, 10}},
  // b touches a's bottom edge: meets
  {{0, 0, 10, 10}, {0, 10, 10, 20}, true, {0, 10, 10, 10}, {0, 0, 10, 20}},
  // b touches a's top edge: does not meet
  {{0, 10, 10, 20}, {0, 0, 10, 10}, false, {}, {0, 0, 10, 20}},
  // apart
  {{0, 0, 5, 5}, {20, 20, 30, 30}, false, {}, {0, 0, 30, 30}},
  // containment
  {{0, 0, 432, 357}, {177, 29, 213, 65}, true, {177, 29, 213, 65}, {0, 0, 432, 357}},
  // an empty side meets nothing, and the union is the other side
  {{}, {5, 5, 15, 15}, false, {}, {5, 5, 15, 15}},
  {{5, 5, 15, 15}, {}, false, {}, {5, 5, 15, 15}},
  // a point-sized rectangle is not empty: it joins unions
  {{5, 5, 5, 5}, {20, 20, 30, 30}, false, {}, {5, 5, 30, 30}},
  {{0, 0, 10, 10}, {5, 5, 5, 5}, true, {5, 5, 5, 5}, {0, 0, 10, 10}},
  // negative coordinates are ordinary
  {{-10, -10, 0, 0}, {-5, -5, 5, 5}, true, {-5, -5, 0, 0}, {-10, -10, 5, 5}},
};

TEST(Bounds, PairRules)
{
  for (const PairCase& c : kPairs)
  {
    SCOPED_TRACE(testing::Message() << "a=(" << c.a.left << "," << c.a.top << "," << c.a.right
                                    << "," << c.a.bottom << ") b=(" << c.b.left << "," << c.b.top
                                    << "," << c.b.right << "," << c.b.bottom << ")");
    EXPECT_EQ(c.a.Meets(c.b), c.meets);
    EXPECT_TRUE(c.a.Intersection(c.b) == c.intersection);
    EXPECT_TRUE(c.a.Union(c.b) == c.unionAB);
  }
}

TEST(Bounds, EmptyOnlyWhenAllZero)
{
  EXPECT_TRUE(IBounds().Empty());
  EXPECT_FALSE(IBounds(5, 5, 5, 5).Empty());
  EXPECT_FALSE(IBounds(0, 0, 0, 1).Empty());
}

TEST(Bounds, ContainsIsHalfOpen)
{
  struct
  {
    IBounds r;
    int x, y;
    bool in;
  } cases[] = {
    {{24, 282, 54, 312}, 24, 282, true},  {{24, 282, 54, 312}, 53, 311, true},
    {{24, 282, 54, 312}, 54, 300, false}, {{24, 282, 54, 312}, 30, 312, false},
    {{24, 282, 54, 312}, 23, 300, false}, {{}, 0, 0, false},
    {{5, 5, 5, 5}, 5, 5, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.r.Contains(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(Rgba, PacksAlphaHighAndCutsToEightBits)
{
  EXPECT_EQ(IRgba(0x80, 0x11, 0x22, 0x33).Pack(), 0x80112233u);
  EXPECT_EQ(IRgba(0x1FF, -1, 0x100, 0x42).Pack(), 0xFFFF0042u);
  EXPECT_TRUE(IRgba::Unpack(0x80112233u) == IRgba(0x80, 0x11, 0x22, 0x33));
}

TEST(BlendMode, MissingOrUnknownKindIsAlphaAtFullWeight)
{
  const IBlendMode opaque(BlendOpaque, 0.5f), odd(7, 0.25f), negative(-1, 1.0f);
  EXPECT_EQ(IBlendMode::KindOf(nullptr), BlendAlpha);
  EXPECT_EQ(IBlendMode::WeightOf(nullptr), 1.0f);
  EXPECT_EQ(IBlendMode::KindOf(&opaque), BlendOpaque);
  EXPECT_EQ(IBlendMode::KindOf(&odd), BlendAlpha);
  EXPECT_EQ(IBlendMode::KindOf(&negative), BlendAlpha);
  EXPECT_EQ(IBlendMode::WeightOf(&odd), 0.25f);
}
} // namespace
