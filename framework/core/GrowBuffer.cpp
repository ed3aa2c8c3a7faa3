/*
 * Keeps a heap block whose capacity is tracked apart from the size in use. Resize is where storage
 * is obtained or reduced: it asks CapacityFor for a rounded capacity when a request outgrows the
 * block or falls far below it, and otherwise just records the new size. Data hides the block while
 * the size is 0, so a null pointer does not mean that no storage is held.
 */
#include "GrowBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
constexpr int64_t kPage = 4096;
constexpr int64_t kMaxHeadroom = 4194304;
// Keeps the allocation plus the heap's own bookkeeping just under a whole number of pages.
constexpr int64_t kHeapOverhead = 96;

int64_t RoundDownToPage(int64_t v) { return v - v % kPage; }

// Capacity for n bytes: n plus headroom of about half of n (at least one granularity step),
// kept just below a page boundary.
int64_t CapacityFor(int64_t n, int64_t granularity, int64_t minCapacity)
{
  // For n = 100 and granularity 4096 the headroom is 4096; 100 + 4096 + 96 rounds down to 4096,
  // which gives a capacity of 4000. Headroom of at least one page outweighs the rounding, so the
  // result exceeds n.
  int64_t headroom = n / 2 > granularity ? n / 2 : granularity;
  headroom = RoundDownToPage(headroom);
  if (headroom < kPage)
    headroom = kPage;
  if (headroom > kMaxHeadroom)
    headroom = kMaxHeadroom;
  int64_t capacity = RoundDownToPage(n + headroom + kHeapOverhead) - kHeapOverhead;
  return capacity < minCapacity ? minCapacity : capacity;
}
} // namespace

GrowBuffer::GrowBuffer(int granularity) : mGranularity(granularity) {}

GrowBuffer::~GrowBuffer() { std::free(mData); }

void* GrowBuffer::Data() { return mSize ? mData : nullptr; }

const void* GrowBuffer::Data() const { return mSize ? mData : nullptr; }

void* GrowBuffer::Resize(int n, bool allowShrink)
{
  if (n == mSize)
    return Data();
  if (n < 0)
    return nullptr;

  const bool grow = n > mCapacity;
  // With granularity 4096, a block of 16384 bytes or less is not reduced, however small n gets.
  const bool shrink = allowShrink && n < mSize && n < mCapacity / 2 &&
                      static_cast<int64_t>(n) < static_cast<int64_t>(mCapacity) - 4 * static_cast<int64_t>(mGranularity);
  if (grow || shrink)
  {
    const int64_t wanted = CapacityFor(n, mGranularity, mMinCapacity);
    if (wanted > INT32_MAX)
      return nullptr;
    const size_t bytes = static_cast<size_t>(wanted);
    void* moved = std::realloc(mData, bytes);
    if (!moved)
    {
      moved = std::malloc(bytes);
      if (!moved)
        return nullptr;
      // mSize is still the old size here, so only bytes in use are copied.
      const int keep = mSize < wanted ? mSize : static_cast<int>(wanted);
      if (mData && keep > 0)
        std::memcpy(moved, mData, static_cast<size_t>(keep));
      std::free(mData);
    }
    mData = moved;
    mCapacity = static_cast<int>(wanted);
  }
  mSize = n;
  return Data();
}

void GrowBuffer::Swap(GrowBuffer& other)
{
  std::swap(mData, other.mData);
  std::swap(mGranularity, other.mGranularity);
  std::swap(mCapacity, other.mCapacity);
  std::swap(mSize, other.mSize);
  std::swap(mMinCapacity, other.mMinCapacity);
}
