/*
 * Answers the calls a plug-in makes on its host: naming the host, making messages and attribute
 * lists, taking edits, moving state bytes and carrying one block's parameter points. AttributeList
 * and Message start at one reference and delete themselves when the last goes, while the other
 * classes only count and leave their lifetime to the host. Edits arriving at ComponentHandler are
 * both reported as text and kept in a map until the processing side takes them. ParameterChanges
 * owns one ParamQueue per parameter, and each queue keeps its points sorted by sample offset.
 */
#include "HostObjects.h"

#include "core/NumberText.h"
#include "vst3/Vst3Text.h"

#include <cstring>

namespace
{
// An attribute list of the kinds a plug-in stores: integers, numbers, texts and bytes by name.
class AttributeList final : public Vst3AttributeList
{
public:
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    return OfferInterfaces<AttributeList, Vst3AttributeList>(this, iid, object);
  }
  uint32_t VST3_CALL addRef() override { return ++mRefs; }
  uint32_t VST3_CALL release() override
  {
    // The count is copied to a local because the members are gone once the object has deleted
    // itself.
    const uint32_t left = --mRefs;
    if (left == 0)
      delete this;
    return left;
  }
  // Each kind has its own map, so one name can hold an integer and a text at once, and a getter
  // finds only values stored by the setter of its kind.
  Vst3Result VST3_CALL setInt(AttrId id, int64_t value) override { return Store(mInts, id, value); }
  Vst3Result VST3_CALL getInt(AttrId id, int64_t& value) override { return Fetch(mInts, id, value); }
  Vst3Result VST3_CALL setFloat(AttrId id, double value) override { return Store(mFloats, id, value); }
  Vst3Result VST3_CALL getFloat(AttrId id, double& value) override { return Fetch(mFloats, id, value); }
  Vst3Result VST3_CALL setString(AttrId id, const Vst3Char* string) override
  {
    if (!string)
      return kVst3InvalidArgument;
    std::u16string text;
    while (*string)
      text += *string++;
    return Store(mTexts, id, text);
  }
  Vst3Result VST3_CALL getString(AttrId id, Vst3Char* string, uint32_t sizeInBytes) override
  {
    std::u16string text;
    // The size counts bytes, not characters: 7 bytes give room for 3 UTF-16 units, so 2 characters
    // and the terminator. A buffer too small for even the terminator is refused.
    const uint32_t room = sizeInBytes / sizeof(Vst3Char);
    if (!string || room == 0 || Fetch(mTexts, id, text) != kVst3ResultOk)
      return kVst3ResultFalse;
    // A longer text is cut to fit and still reported as a success, so the caller gets no sign of
    // the loss.
    const size_t n = std::min<size_t>(text.size(), room - 1);
    std::memcpy(string, text.data(), n * sizeof(Vst3Char));
    string[n] = 0;
    return kVst3ResultOk;
  }
  Vst3Result VST3_CALL setBinary(AttrId id, const void* data, uint32_t sizeInBytes) override
  {
    // Null data is accepted with a size of zero, which stores an empty entry.
    if (!data && sizeInBytes)
      return kVst3InvalidArgument;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return Store(mBinaries, id, std::vector<unsigned char>(bytes, bytes + sizeInBytes));
  }
  Vst3Result VST3_CALL getBinary(AttrId id, const void*& data, uint32_t& sizeInBytes) override
  {
    auto it = id ? mBinaries.find(id) : mBinaries.end();
    if (it == mBinaries.end())
      return kVst3ResultFalse;
    // The caller gets a pointer into the list's own storage, not a copy. It holds until the same
    // name is stored again or the list is deleted.
    data = it->second.data();
    sizeInBytes = static_cast<uint32_t>(it->second.size());
    return kVst3ResultOk;
  }

private:
  template <class T>
  static Vst3Result Store(std::map<std::string, T>& map, AttrId id, const T& value)
  {
    if (!id)
      return kVst3InvalidArgument;
    map[id] = value;
    return kVst3ResultOk;
  }
  template <class T>
  static Vst3Result Fetch(const std::map<std::string, T>& map, AttrId id, T& value)
  {
    // A null name must be caught before the lookup, since a std::string key cannot be built from a
    // null pointer.
    auto it = id ? map.find(id) : map.end();
    if (it == map.end())
      return kVst3ResultFalse;
    value = it->second;
    return kVst3ResultOk;
  }

  std::atomic<uint32_t> mRefs{1};
  std::map<std::string, int64_t> mInts;
  std::map<std::string, double> mFloats;
  std::map<std::string, std::u16string> mTexts;
  std::map<std::string, std::vector<unsigned char>> mBinaries;
};

// A named message that holds one reference on its attribute list. getAttributes lends that list
// without adding a reference, so a caller who keeps it beyond the message must add its own.
class Message final : public Vst3Message
{
public:
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    return OfferInterfaces<Message, Vst3Message>(this, iid, object);
  }
  uint32_t VST3_CALL addRef() override { return ++mRefs; }
  uint32_t VST3_CALL release() override
  {
    const uint32_t left = --mRefs;
    if (left == 0)
      delete this;
    return left;
  }
  // The pointer goes into mId and is valid only until the next setMessageID or the end of the
  // message.
  Vst3IdString VST3_CALL getMessageID() override { return mId.c_str(); }
  void VST3_CALL setMessageID(Vst3IdString id) override { mId = id ? id : ""; }
  Vst3AttributeList* VST3_CALL getAttributes() override { return mAttributes; }
  // Released rather than deleted, so that a list someone else still references outlives the
  // message.
  ~Message() { mAttributes->release(); }

private:
  std::atomic<uint32_t> mRefs{1};
  std::string mId;
  AttributeList* mAttributes = new AttributeList;
};
} // namespace

Vst3Result VST3_CALL HostApplication::getName(Vst3String128 name)
{
  if (!name)
    return kVst3InvalidArgument;
  CopyToUtf16(name, 128, mName.c_str());
  return kVst3ResultOk;
}

Vst3Result VST3_CALL HostApplication::createInstance(Vst3Tuid cid, Vst3Tuid iid, void** object)
{
  if (!object)
    return kVst3InvalidArgument;
  *object = nullptr;
  // The class and the interface name the same thing for these two.
  Vst3Unknown* made = nullptr;
  if (Vst3Message::kIid.Matches(cid))
    made = new Message;
  else if (Vst3AttributeList::kIid.Matches(cid))
    made = new AttributeList;
  else
    return kVst3NoInterface;
  // The new object starts at 1; a successful queryInterface makes it 2 and the release below
  // leaves 1 for the caller. If the interface is refused, that same release takes the count to 0
  // and deletes the object.
  const Vst3Result r = made->queryInterface(iid, object);
  made->release();
  return r;
}

void ComponentHandler::Report(const std::string& line)
{
  // Calling an empty std::function throws, so reports are dropped while no listener is set.
  if (onReport)
    onReport(line);
}

Vst3Result VST3_CALL ComponentHandler::beginEdit(Vst3ParamId id)
{
  Report("beginEdit id=" + std::to_string(id));
  return kVst3ResultOk;
}

Vst3Result VST3_CALL ComponentHandler::performEdit(Vst3ParamId id, Vst3ParamValue valueNormalized)
{
  Report("performEdit id=" + std::to_string(id) + " value=" + FixedText(valueNormalized, 6));
  // Keyed by parameter, so several edits before the next block leave only the last value.
  performed[id] = valueNormalized;
  return kVst3ResultOk;
}

Vst3Result VST3_CALL ComponentHandler::endEdit(Vst3ParamId id)
{
  Report("endEdit id=" + std::to_string(id));
  return kVst3ResultOk;
}

Vst3Result VST3_CALL ComponentHandler::restartComponent(int32_t flags)
{
  Report("restartComponent flags=" + std::to_string(flags));
  return kVst3ResultOk;
}

Vst3Result VST3_CALL MemoryStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead)
{
  if (numBytes < 0 || (!buffer && numBytes > 0))
    return kVst3InvalidArgument;
  // The inner min keeps the unsigned subtraction from wrapping when the position lies past the
  // end. With 5 bytes and position 2, asking for 8 gives 3; at position 10 it gives 0. A short
  // read still returns success, so the caller has to look at numBytesRead.
  const size_t n = std::min(static_cast<size_t>(numBytes), mBytes.size() - std::min(mPosition, mBytes.size()));
  if (n)
    std::memcpy(buffer, mBytes.data() + mPosition, n);
  mPosition += n;
  if (numBytesRead)
    *numBytesRead = static_cast<int32_t>(n);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL MemoryStream::write(void* buffer, int32_t numBytes, int32_t* numBytesWritten)
{
  if (numBytes < 0 || (!buffer && numBytes > 0))
    return kVst3InvalidArgument;
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  // A seek may have gone past the end, so the gap is filled with zeros first. The subtraction
  // below relies on the position being within the size.
  if (mPosition > mBytes.size())
    mBytes.resize(mPosition, 0);
  // Bytes up to the old end are overwritten and the rest appended. With 5 bytes stored and
  // position 3, writing 4 overwrites 2, appends 2 and ends with size and position at 7.
  const size_t overlap = std::min(static_cast<size_t>(numBytes), mBytes.size() - mPosition);
  if (overlap)
    std::memcpy(mBytes.data() + mPosition, bytes, overlap);
  mBytes.insert(mBytes.end(), bytes + overlap, bytes + numBytes);
  mPosition += static_cast<size_t>(numBytes);
  if (numBytesWritten)
    *numBytesWritten = numBytes;
  return kVst3ResultOk;
}

Vst3Result VST3_CALL MemoryStream::seek(int64_t position, int32_t mode, int64_t* result)
{
  int64_t base = 0;
  if (mode == kSeekCur)
    base = static_cast<int64_t>(mPosition);
  else if (mode == kSeekEnd)
    base = static_cast<int64_t>(mBytes.size());
  else if (mode != kSeekSet)
    return kVst3InvalidArgument;
  // A target before the start is refused and leaves the position as it was. One past the end is
  // allowed: read then yields nothing and write fills the gap.
  if (base + position < 0)
    return kVst3InvalidArgument;
  mPosition = static_cast<size_t>(base + position);
  if (result)
    *result = static_cast<int64_t>(mPosition);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL MemoryStream::tell(int64_t* position)
{
  if (!position)
    return kVst3InvalidArgument;
  *position = static_cast<int64_t>(mPosition);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL ParamQueue::getPoint(int32_t index, int32_t& sampleOffset, Vst3ParamValue& value)
{
  if (index < 0 || index >= getPointCount())
    return kVst3InvalidArgument;
  sampleOffset = mPoints[index].first;
  value = mPoints[index].second;
  return kVst3ResultOk;
}

Vst3Result VST3_CALL ParamQueue::addPoint(int32_t sampleOffset, Vst3ParamValue value, int32_t& index)
{
  // Points stay in rising offset; a second point at an offset replaces the first.
  size_t at = 0;
  // With points at 0 and 64, adding 32 stops at index 1 and moves the later point to index 2, so
  // indices handed out earlier can shift after an insertion.
  while (at < mPoints.size() && mPoints[at].first < sampleOffset)
    ++at;
  if (at < mPoints.size() && mPoints[at].first == sampleOffset)
    mPoints[at].second = value;
  else
    mPoints.insert(mPoints.begin() + static_cast<std::ptrdiff_t>(at), {sampleOffset, value});
  index = static_cast<int32_t>(at);
  return kVst3ResultOk;
}

Vst3ParamValueQueue* VST3_CALL ParameterChanges::getParameterData(int32_t index)
{
  if (index < 0 || index >= getParameterCount())
    return nullptr;
  return mQueues[index].get();
}

Vst3ParamValueQueue* VST3_CALL ParameterChanges::addParameterData(const Vst3ParamId& id, int32_t& index)
{
  // Asking again for a known parameter returns its existing queue, which keeps one queue per
  // parameter.
  for (size_t i = 0; i < mQueues.size(); ++i)
    if (mQueues[i]->getParameterId() == id)
    {
      index = static_cast<int32_t>(i);
      return mQueues[i].get();
    }
  // Each queue is a separate allocation, so its address survives the vector growing. The returned
  // pointer is borrowed and ends with Clear.
  mQueues.push_back(std::make_unique<ParamQueue>(id));
  index = static_cast<int32_t>(mQueues.size() - 1);
  return mQueues.back().get();
}

void ParameterChanges::Add(Vst3ParamId id, int32_t sampleOffset, Vst3ParamValue value)
{
  // Takes the queue's index first and the point's index after it; neither is needed here.
  int32_t index = 0;
  addParameterData(id, index)->addPoint(sampleOffset, value, index);
}
