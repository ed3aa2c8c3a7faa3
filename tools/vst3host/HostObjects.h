#pragma once
// The objects a VST3 host hands to a plug-in: the application, the component handler, byte
// streams, messages with their attribute lists, and the parameter changes of one block. The host
// owns each of them for as long as the plug-in may hold it (the messages excepted, which live by
// their references); the plug-in's references are counted, so a host can tell whether it let go.

#include "vst3/Vst3Abi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// queryInterface for an object that offers `Interfaces...` (and Vst3Unknown through the first).
template <class Self, class First, class... Rest>
Vst3Result OfferInterfaces(Self* self, const Vst3Tuid iid, void** object)
{
  if (!object)
    return kVst3InvalidArgument;
  if (Vst3Unknown::kIid.Matches(iid) || First::kIid.Matches(iid))
  {
    *object = static_cast<First*>(self);
    self->addRef();
    return kVst3ResultOk;
  }
  if constexpr (sizeof...(Rest) > 0)
    return OfferInterfaces<Self, Rest...>(self, iid, object);
  *object = nullptr;
  return kVst3NoInterface;
}

// The reference count of an object the host owns: it never deletes itself.
class HostOwned
{
public:
  uint32_t Add() { return ++mCount; }
  uint32_t Drop() { return mCount > 0 ? --mCount : 0; }
  // References the plug-in still holds.
  uint32_t Held() const { return mCount; }

private:
  std::atomic<uint32_t> mCount{0};
};

class HostApplication final : public Vst3HostApplication
{
public:
  explicit HostApplication(std::string name) : mName(std::move(name)) {}
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    return OfferInterfaces<HostApplication, Vst3HostApplication>(this, iid, object);
  }
  uint32_t VST3_CALL addRef() override { return mRefs.Add(); }
  uint32_t VST3_CALL release() override { return mRefs.Drop(); }
  Vst3Result VST3_CALL getName(Vst3String128 name) override;
  // Messages and attribute lists, as a split plug-in's halves exchange them.
  Vst3Result VST3_CALL createInstance(Vst3Tuid cid, Vst3Tuid iid, void** object) override;
  uint32_t Held() const { return mRefs.Held(); }

private:
  std::string mName;
  HostOwned mRefs;
};

// Records what the controller reports (edits and restarts) as lines for the host to print.
class ComponentHandler final : public Vst3ComponentHandler
{
public:
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    return OfferInterfaces<ComponentHandler, Vst3ComponentHandler>(this, iid, object);
  }
  uint32_t VST3_CALL addRef() override { return mRefs.Add(); }
  uint32_t VST3_CALL release() override { return mRefs.Drop(); }
  Vst3Result VST3_CALL beginEdit(Vst3ParamId id) override;
  Vst3Result VST3_CALL performEdit(Vst3ParamId id, Vst3ParamValue valueNormalized) override;
  Vst3Result VST3_CALL endEdit(Vst3ParamId id) override;
  Vst3Result VST3_CALL restartComponent(int32_t flags) override;

  // Called with each report ("beginEdit id=1", "performEdit id=1 value=0.250000", ...).
  std::function<void(const std::string&)> onReport;
  // Values the controller performed, for the processor's next block.
  std::map<Vst3ParamId, Vst3ParamValue> performed;
  uint32_t Held() const { return mRefs.Held(); }

private:
  void Report(const std::string& line);
  HostOwned mRefs;
};

// A stream over bytes in memory: what getState writes into, what setState reads from.
class MemoryStream final : public Vst3Stream
{
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<unsigned char> bytes) : mBytes(std::move(bytes)) {}
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    return OfferInterfaces<MemoryStream, Vst3Stream>(this, iid, object);
  }
  uint32_t VST3_CALL addRef() override { return mRefs.Add(); }
  uint32_t VST3_CALL release() override { return mRefs.Drop(); }
  Vst3Result VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
  Vst3Result VST3_CALL write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
  Vst3Result VST3_CALL seek(int64_t position, int32_t mode, int64_t* result) override;
  Vst3Result VST3_CALL tell(int64_t* position) override;

  const std::vector<unsigned char>& Bytes() const { return mBytes; }
  void Rewind() { mPosition = 0; }

private:
  std::vector<unsigned char> mBytes;
  size_t mPosition = 0;
  HostOwned mRefs;
};

// The changes of one parameter in one block.
class ParamQueue final : public Vst3ParamValueQueue
{
public:
  explicit ParamQueue(Vst3ParamId id) : mId(id) {}
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    return OfferInterfaces<ParamQueue, Vst3ParamValueQueue>(this, iid, object);
  }
  uint32_t VST3_CALL addRef() override { return mRefs.Add(); }
  uint32_t VST3_CALL release() override { return mRefs.Drop(); }
  Vst3ParamId VST3_CALL getParameterId() override { return mId; }
  int32_t VST3_CALL getPointCount() override { return static_cast<int32_t>(mPoints.size()); }
  Vst3Result VST3_CALL getPoint(int32_t index, int32_t& sampleOffset, Vst3ParamValue& value) override;
  Vst3Result VST3_CALL addPoint(int32_t sampleOffset, Vst3ParamValue value, int32_t& index) override;

private:
  Vst3ParamId mId;
  std::vector<std::pair<int32_t, Vst3ParamValue>> mPoints;
  HostOwned mRefs;
};

// All parameter changes of one block. Queues stay where they are once added (the plug-in may keep
// their addresses for the block).
class ParameterChanges final : public Vst3ParameterChanges
{
public:
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    return OfferInterfaces<ParameterChanges, Vst3ParameterChanges>(this, iid, object);
  }
  uint32_t VST3_CALL addRef() override { return mRefs.Add(); }
  uint32_t VST3_CALL release() override { return mRefs.Drop(); }
  int32_t VST3_CALL getParameterCount() override { return static_cast<int32_t>(mQueues.size()); }
  Vst3ParamValueQueue* VST3_CALL getParameterData(int32_t index) override;
  Vst3ParamValueQueue* VST3_CALL addParameterData(const Vst3ParamId& id, int32_t& index) override;

  // Adds a point for `id`, in a queue of its own per parameter.
  void Add(Vst3ParamId id, int32_t sampleOffset, Vst3ParamValue value);
  void Clear() { mQueues.clear(); }
  bool Empty() const { return mQueues.empty(); }

private:
  std::vector<std::unique_ptr<ParamQueue>> mQueues;
  HostOwned mRefs;
};
