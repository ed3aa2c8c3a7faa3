/*
 * Exercises growth and shrinking of a raw byte buffer, ordering and deletion in a pointer list,
 * and byte layout and bounds checks in a chunk buffer. Each test builds its own object, so no
 * state passes from one to the next. Capacities are compared as exact numbers, so a change to the
 * growth policy needs new figures here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/GrowBuffer.h"
#include "core/IChunkBuffer.h"
#include "core/PtrArray.h"

namespace
{
struct GrowthCase
{
  int size;
  int capacity;
};

class GrowFromEmpty : public ::testing::TestWithParam<GrowthCase>
{
};

TEST_P(GrowFromEmpty, AllocatesHeadroomJustBelowAPageBoundary)
{
  GrowBuffer buf;
  ASSERT_NE(buf.Resize(GetParam().size), nullptr);
  EXPECT_EQ(buf.Size(), GetParam().size);
  EXPECT_EQ(buf.Capacity(), GetParam().capacity);
}

// Each capacity is 96 bytes short of a multiple of 4096: 4000 + 96 = 4096, 8096 + 96 = 2 * 4096,
// 147360 + 96 = 36 * 4096. A first request for 4000 bytes gets 8096, although a buffer that
// already has 4000 takes the same request without growing.
INSTANTIATE_TEST_SUITE_P(GrowBuffer, GrowFromEmpty,
                         ::testing::Values(GrowthCase{1, 4000}, GrowthCase{8, 4000},
                                           GrowthCase{4000, 8096}, GrowthCase{8192, 12192},
                                           GrowthCase{100000, 147360},
                                           GrowthCase{20000000, 24190880}));

TEST(GrowBuffer, DataIsNullAtSizeZeroEvenWithStorage)
{
  GrowBuffer buf;
  EXPECT_EQ(buf.Data(), nullptr);
  buf.Resize(16);
  buf.Resize(0);
  EXPECT_EQ(buf.Data(), nullptr);
  EXPECT_EQ(buf.Capacity(), 4000);
}

TEST(GrowBuffer, GrowingWithinCapacityKeepsStorageAndContents)
{
  GrowBuffer buf;
  unsigned char* first = static_cast<unsigned char*>(buf.Resize(100));
  std::memset(first, 0xAB, 100);
  EXPECT_EQ(buf.Resize(4000), first);
  EXPECT_EQ(first[99], 0xAB);

  // One byte over the capacity forces a reallocation, so the contents are checked through the new
  // pointer; first may be stale from here on.
  unsigned char* moved = static_cast<unsigned char*>(buf.Resize(4001));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(buf.Capacity(), 8096);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(moved[i], 0xAB) << i;
}

TEST(GrowBuffer, ShrinksStorageOnlyWhenAllowedAndFarBelowCapacity)
{
  struct Case
  {
    int from;
    int to;
    bool allowShrink;
    int capacityAfter;
  };
  // Shrinking needs both size rules to hold. In the last row 100 is well below half of 12192, so
  // only the distance rule keeps the storage.
  const Case cases[] = {
    {100000, 100, true, 4000},      // far below: reallocated to the capacity for 100 bytes
    {100000, 100, false, 147360},   // not allowed
    {100000, 80000, true, 147360},  // not below half the capacity
    {8192, 100, true, 12192},       // within four granularity steps of the capacity
  };
  for (const Case& c : cases)
  {
    GrowBuffer buf;
    buf.Resize(c.from);
    buf.Resize(c.to, c.allowShrink);
    EXPECT_EQ(buf.Size(), c.to) << c.from << " -> " << c.to;
    EXPECT_EQ(buf.Capacity(), c.capacityAfter) << c.from << " -> " << c.to;
  }
}

TEST(GrowBuffer, RefusesANegativeSizeAndStaysAsItWas)
{
  GrowBuffer buf;
  buf.Resize(10);
  EXPECT_EQ(buf.Resize(-1), nullptr);
  EXPECT_EQ(buf.Size(), 10);
  EXPECT_NE(buf.Data(), nullptr);
}

// Logs its id on destruction, which makes deletion order visible. The vector must outlive the
// object.
struct Tracked
{
  explicit Tracked(std::vector<int>* destroyed, int number) : log(destroyed), id(number) {}
  ~Tracked() { log->push_back(id); }
  std::vector<int>* log;
  int id;
};

TEST(PtrArray, AddInsertDeleteKeepOrder)
{
  int a = 1, b = 2, c = 3, d = 4;
  PtrArray<int> list;
  EXPECT_EQ(list.Get(0), nullptr);
  list.Add(&a);
  list.Add(&c);
  list.Insert(1, &b);
  list.Insert(99, &d); // past the end appends
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(*list.Get(0) * 1000 + *list.Get(1) * 100 + *list.Get(2) * 10 + *list.Get(3), 1234);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Get(4), nullptr);

  // The elements live on the stack, so ownership has to stay off here and in Empty; passing true
  // would delete them.
  list.Delete(0, false);
  list.Delete(7, false);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), &b);
  list.Empty(false);
  EXPECT_EQ(list.Count(), 0);
}

TEST(PtrArray, OwningEmptyDeletesFromLastToFirst)
{
  std::vector<int> log;
  PtrArray<Tracked> list;
  for (int i = 0; i < 3; ++i)
    list.Add(new Tracked(&log, i));
  // Logs 1 and leaves 0 and 2, which Empty then deletes from the back, giving 1, 2, 0.
  list.Delete(1, true);
  list.Empty(true);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 0}));
}

TEST(IChunkBuffer, WritesLittleEndianBytesWhateverTheBuild)
{
  IChunkBuffer chunk;
  ASSERT_TRUE(chunk.PutInt32LE(0x70666674));
  ASSERT_TRUE(chunk.PutInt32LE(0x10000));
  ASSERT_TRUE(chunk.PutDouble(1.0));
  ASSERT_TRUE(chunk.PutDouble(-0.1));
  const unsigned char expected[] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,
                                    0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF};
  ASSERT_EQ(chunk.Size(), static_cast<int>(sizeof expected));
  EXPECT_EQ(std::memcmp(chunk.Bytes(), expected, sizeof expected), 0);

  int32_t marker = 0;
  double v = 0.0;
  EXPECT_TRUE(chunk.GetInt32LE(0, marker));
  EXPECT_EQ(marker, 0x70666674);
  EXPECT_TRUE(chunk.GetDouble(16, v));
  EXPECT_EQ(v, -0.1);
}

// The chunk holds bytes 0 to 7. A double at 1 or an int32 at 5 would need byte 8, and 0x7FFFFFFC +
// 8 does not fit in a 32-bit int. A failed read leaves its output argument at 7.
TEST(IChunkBuffer, ReadsNothingPastTheEnd)
{
  IChunkBuffer chunk;
  chunk.PutDouble(2.0);
  double v = 7.0;
  int32_t i = 7;
  EXPECT_FALSE(chunk.GetDouble(1, v));
  EXPECT_FALSE(chunk.GetDouble(-1, v));
  EXPECT_FALSE(chunk.GetInt32LE(5, i));
  EXPECT_FALSE(chunk.GetDouble(0x7FFFFFFC, v)); // no wrap-around in the bounds check
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(i, 7);
}
} // namespace
