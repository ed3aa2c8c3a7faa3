#pragma once
// Growable heap byte buffer behind every list, chunk and scratch buffer of the framework. It grows
// in large steps so that lists appended one element at a time reallocate rarely, and it keeps its
// storage when it shrinks a little so that a size that goes up and down does not thrash the heap.

class GrowBuffer
{
public:
  explicit GrowBuffer(int granularity = 4096);
  ~GrowBuffer();
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  // Null whenever the size is 0, even if storage is still held.
  void* Data();
  const void* Data() const;
  int Size() const { return mSize; }
  int Capacity() const { return mCapacity; }

  // Sets the size to n bytes and returns Data(). New bytes are not cleared. When storage cannot be
  // obtained the buffer is left exactly as it was and null is returned. A negative n is refused
  // the same way.
  void* Resize(int n, bool allowShrink = true);
  // Exchanges the two buffers' storage and sizes; allocates nothing.
  void Swap(GrowBuffer& other);

  template <class T> T* As() { return static_cast<T*>(Data()); }
  template <class T> const T* As() const { return static_cast<const T*>(Data()); }

private:
  void* mData = nullptr;
  int mGranularity;
  int mCapacity = 0;
  int mSize = 0;
  int mMinCapacity = 0;
};
