#pragma once
// The process-wide store of decoded editor bitmaps. Every editor of every plug-in instance in the
// process draws from the same copies, so opening another editor or creating another instance
// decodes nothing. A bitmap stays until the library is unloaded unless it is dropped explicitly;
// editors and plug-ins going away leave it alone. Bitmaps loaded for one size of a panel form a
// set (its percent): when an editor changes size and no editor uses the old size's set any
// more, that set goes, so the cache holds the sizes shown and the one last left.

#include "core/Platform.h"
#include "core/PtrArray.h"

class RasterBitmap;

class BitmapCache
{
public:
  // Identifier of bitmaps kept without a resource behind them (scaled and cropped copies).
  static constexpr int kKeptId = -1;

  // Created when the library is loaded, before any plug-in exists; torn down at unload.
  static BitmapCache& Shared();

  ~BitmapCache();
  BitmapCache(const BitmapCache&) = delete;
  BitmapCache& operator=(const BitmapCache&) = delete;

  // The bitmap of the first entry with this identifier, or null.
  RasterBitmap* Find(int id);
  // Appends an entry that owns `bitmap`, a member of `set` (0: of none). Should the list fail to
  // grow, the bitmap is not owned by the cache and simply never freed, so references to it stay
  // valid either way.
  void Append(int id, RasterBitmap* bitmap, int set = 0);
  // An editor starts drawing from `next` instead of `previous` (0: nothing). When no editor has
  // `previous` left and `dropUnused` holds, its bitmaps are destroyed (the caller holds none of
  // them any more); an editor going away keeps them for the next one.
  void ChangeSet(int previous, int next, bool dropUnused = true);
  // Editors drawing from `set` now.
  int SetUsers(int set);
  // Appends a kept entry for `bitmap` unless an entry already holds it: two entries owning one
  // bitmap would destroy it twice at unload, and a drop would leave the other one dangling.
  void Keep(RasterBitmap* bitmap);
  // Removes the first entry holding `bitmap` and destroys the bitmap. False, with nothing
  // touched, when no entry holds it.
  bool Drop(const RasterBitmap* bitmap);
  int EntryCount();

  // Held by a load from its lookup to its append, so that loads of one identifier overlapping
  // in different threads decode it once. The list lock itself is held only around list
  // operations (never during a decode); this one is always taken before it.
  IRecursiveLock& LoadLock() { return mLoadLock; }

private:
  BitmapCache() = default;

  struct Entry
  {
    int id;
    RasterBitmap* bitmap;
    int set;
  };
  struct SetUse
  {
    int set;
    int users;
  };
  SetUse* FindSet(int set);

  // Declared first so that they outlive the list during teardown.
  IRecursiveLock mLock;
  IRecursiveLock mLoadLock;
  PtrArray<Entry> mEntries;
  PtrArray<SetUse> mSets;
};

// Decodes image resource `id` of `module` by the extension of `name` (the text after its last
// '.', compared without regard to case): "png" reads resource type "PNG", "jpg" and "jpeg" type
// "JPG". A new bitmap the caller owns, or null for another extension, a missing resource or
// undecodable bytes. Shared by every implementation of LoadImageResource.
RasterBitmap* DecodeImageResource(void* module, int id, const char* name);
