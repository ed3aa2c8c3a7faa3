/*
 * Holds decoded bitmaps in a list searched by identifier or address, beside a second list counting
 * the editors on each set. mLock guards both lists for the length of one operation, and mLoadLock,
 * where needed, is taken before it. An Entry holds a plain pointer, so whatever removes an entry
 * must delete its bitmap as well. DecodeImageResource does not touch the cache; its caller stores
 * the result.
 */
#include "graphics/BitmapCache.h"

#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"

namespace
{
// Touching the cache during static initialisation creates it, and its locks, at library load.
[[maybe_unused]] BitmapCache& gCreatedAtLoad = BitmapCache::Shared();

bool SameLetters(const char* a, const char* b)
{
  for (;; ++a, ++b)
  {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z')
      ca = char(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z')
      cb = char(cb - 'A' + 'a');
    if (ca != cb)
      return false;
    if (!ca)
      return true;
  }
}
} // namespace

BitmapCache& BitmapCache::Shared()
{
  static BitmapCache cache;
  return cache;
}

BitmapCache::~BitmapCache()
{
  IScopedLock hold(mLock);
  // Empty(true) deletes only the Entry records, so the bitmaps have to go while their pointers can
  // still be read.
  for (int i = 0; i < mEntries.Count(); ++i)
    delete mEntries.Get(i)->bitmap;
  mEntries.Empty(true);
  mSets.Empty(true);
}

RasterBitmap* BitmapCache::Find(int id)
{
  IScopedLock hold(mLock);
  for (int i = 0; i < mEntries.Count(); ++i)
  {
    Entry* e = mEntries.Get(i);
    if (e->id == id)
      return e->bitmap;
  }
  return nullptr;
}

void BitmapCache::Append(int id, RasterBitmap* bitmap, int set)
{
  // An identifier already present is not detected, and Find would go on returning the earlier
  // entry; a loader therefore looks up first, under LoadLock.
  Entry* e = new Entry{id, bitmap, set};
  IScopedLock hold(mLock);
  if (!mEntries.Add(e))
    delete e;
}

void BitmapCache::Keep(RasterBitmap* bitmap)
{
  // One hold covers the search and the add, so two threads cannot both add the same bitmap.
  IScopedLock hold(mLock);
  for (int i = 0; i < mEntries.Count(); ++i)
    if (mEntries.Get(i)->bitmap == bitmap)
      return;
  Entry* e = new Entry{kKeptId, bitmap, 0};
  if (!mEntries.Add(e))
    delete e;
}

bool BitmapCache::Drop(const RasterBitmap* bitmap)
{
  IScopedLock hold(mLock);
  for (int i = 0; i < mEntries.Count(); ++i)
  {
    RasterBitmap* victim = mEntries.Get(i)->bitmap;
    if (victim == bitmap)
    {
      mEntries.Delete(i, true);
      delete victim;
      return true;
    }
  }
  return false;
}

// The caller must hold mLock. An unknown set gets a record with no users, and records stay until
// teardown; null means the list could not grow.
BitmapCache::SetUse* BitmapCache::FindSet(int set)
{
  for (int i = 0; i < mSets.Count(); ++i)
    if (mSets.Get(i)->set == set)
      return mSets.Get(i);
  SetUse* use = new SetUse{set, 0};
  if (!mSets.Add(use))
  {
    delete use;
    return nullptr;
  }
  return use;
}

void BitmapCache::ChangeSet(int previous, int next, bool dropUnused)
{
  if (previous == next)
    return;
  // Under the load lock: no load of the set being dropped is half done.
  IScopedLock loading(mLoadLock);
  IScopedLock hold(mLock);
  if (next)
    if (SetUse* use = FindSet(next))
      ++use->users;
  SetUse* old = previous ? FindSet(previous) : nullptr;
  // The order of the tests matters: the count drops only while positive, and it drops even when
  // dropUnused is false. With one editor going from 100 to 150, set 150 rises to 1, set 100 falls
  // to 0 and its bitmaps go.
  if (!old || old->users <= 0 || --old->users > 0 || !dropUnused)
    return;
  // Delete moves later entries down, so walking from the end skips none.
  for (int i = mEntries.Count() - 1; i >= 0; --i)
  {
    Entry* e = mEntries.Get(i);
    if (e->set != previous)
      continue;
    delete e->bitmap;
    mEntries.Delete(i, true);
  }
}

int BitmapCache::SetUsers(int set)
{
  IScopedLock hold(mLock);
  // Searched here rather than through FindSet, which would add a record for a set merely asked
  // about.
  for (int i = 0; i < mSets.Count(); ++i)
    if (mSets.Get(i)->set == set)
      return mSets.Get(i)->users;
  return 0;
}

int BitmapCache::EntryCount()
{
  IScopedLock hold(mLock);
  return mEntries.Count();
}

RasterBitmap* DecodeImageResource(void* module, int id, const char* name)
{
  if (!name)
    return nullptr;
  const char* ext = nullptr;
  // The last dot wins: "knob.v2.PNG" yields "PNG".
  for (const char* p = name; *p; ++p)
    if (*p == '.')
      ext = p + 1;
  if (!ext)
    return nullptr;
  const bool png = SameLetters(ext, "png");
  const bool jpeg = SameLetters(ext, "jpg") || SameLetters(ext, "jpeg");
  if (!png && !jpeg)
    return nullptr;
  platform::ResourceBytes bytes;
  if (!platform::FindResourceBytes(module, id, png ? "PNG" : "JPG", &bytes))
    return nullptr;
  return png ? static_cast<RasterBitmap*>(raster::DecodePng(bytes.data, bytes.size))
             : static_cast<RasterBitmap*>(raster::DecodeJpeg(bytes.data, bytes.size));
}
