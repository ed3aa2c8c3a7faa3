#pragma once
// A list of pointers kept in a GrowBuffer. The list never deletes what it holds on its own: an
// owner that owns the elements calls Empty(true) (which deletes from last to first) when it is done.

#include "GrowBuffer.h"

template <class T> class PtrArray
{
public:
  PtrArray() = default;
  PtrArray(const PtrArray&) = delete;
  PtrArray& operator=(const PtrArray&) = delete;

  int Count() const { return mBuf.Size() / static_cast<int>(sizeof(T*)); }

  // Null outside 0..Count()-1.
  T* Get(int i) const
  {
    if (i < 0 || i >= Count())
      return nullptr;
    return mBuf.As<T*>()[i];
  }

  // Appends without ever shrinking the storage; returns the element, or null when the list
  // could not grow (the list is then unchanged).
  T* Add(T* element)
  {
    const int n = Count();
    if (!mBuf.Resize((n + 1) * static_cast<int>(sizeof(T*)), false))
      return nullptr;
    mBuf.As<T*>()[n] = element;
    return element;
  }

  // An index outside 0..Count() appends.
  T* Insert(int index, T* element)
  {
    const int n = Count();
    if (index < 0 || index > n)
      index = n;
    if (!mBuf.Resize((n + 1) * static_cast<int>(sizeof(T*)), false))
      return nullptr;
    T** items = mBuf.As<T*>();
    for (int i = n; i > index; --i)
      items[i] = items[i - 1];
    items[index] = element;
    return element;
  }

  // An index outside the list changes nothing.
  void Delete(int index, bool deleteElement)
  {
    const int n = Count();
    if (index < 0 || index >= n)
      return;
    T** items = mBuf.As<T*>();
    T* victim = items[index];
    for (int i = index; i < n - 1; ++i)
      items[i] = items[i + 1];
    mBuf.Resize((n - 1) * static_cast<int>(sizeof(T*)), false);
    if (deleteElement)
      delete victim;
  }

  void Empty(bool deleteElements)
  {
    if (deleteElements)
    {
      for (int i = Count() - 1; i >= 0; --i)
      {
        T* victim = mBuf.As<T*>()[i];
        mBuf.Resize(i * static_cast<int>(sizeof(T*)), false);
        delete victim;
      }
    }
    mBuf.Resize(0);
  }

  // Exchanges the two lists' elements without allocating.
  void Swap(PtrArray& other) { mBuf.Swap(other.mBuf); }

private:
  GrowBuffer mBuf;
};
