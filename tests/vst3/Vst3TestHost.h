#pragma once
// What the tests hand the built VST3 module as its host: a byte stream, the parameter changes of
// one block, a component handler that records the controller's reports, and both modules of the
// build (the VST3 one and the VST 2 one it must equal) loaded through their exported entries.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PluginModule.h"
#include "vst3/Vst3Abi.h"

// The host's objects live on the test's stack; reference counts are not theirs to act on.
template <class Interface>
class HostObject : public Interface
{
public:
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    if (Vst3Unknown::kIid.Matches(iid) || Interface::kIid.Matches(iid))
    {
      *object = static_cast<Interface*>(this);
      return kVst3ResultOk;
    }
    *object = nullptr;
    return kVst3NoInterface;
  }
  uint32_t VST3_CALL addRef() override { return 1; }
  uint32_t VST3_CALL release() override { return 1; }
};

class TestStream final : public HostObject<Vst3Stream>
{
public:
  TestStream() = default;
  explicit TestStream(std::vector<unsigned char> content) : bytes(std::move(content)) {}
  Vst3Result VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override
  {
    const size_t n = std::min(static_cast<size_t>(numBytes < 0 ? 0 : numBytes), bytes.size() - position);
    // An empty stream has no storage at all, and memcpy takes no null pointer even for 0 bytes.
    if (n > 0)
      std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    if (numBytesRead)
      *numBytesRead = static_cast<int32_t>(n);
    return kVst3ResultOk;
  }
  // Takes at most `writeLimit` bytes per call, as a host's stream may.
  Vst3Result VST3_CALL write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override
  {
    const int32_t n = numBytes < writeLimit ? numBytes : writeLimit;
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    bytes.insert(bytes.end(), b, b + n);
    if (numBytesWritten)
      *numBytesWritten = n;
    return kVst3ResultOk;
  }
  Vst3Result VST3_CALL seek(int64_t, int32_t, int64_t*) override { return kVst3NotImplemented; }
  Vst3Result VST3_CALL tell(int64_t* at) override
  {
    *at = static_cast<int64_t>(position);
    return kVst3ResultOk;
  }

  std::vector<unsigned char> bytes;
  size_t position = 0;
  int32_t writeLimit = 1 << 30;
};

class TestQueue final : public HostObject<Vst3ParamValueQueue>
{
public:
  explicit TestQueue(Vst3ParamId queueId) : id(queueId) {}
  Vst3ParamId VST3_CALL getParameterId() override { return id; }
  int32_t VST3_CALL getPointCount() override { return static_cast<int32_t>(points.size()); }
  Vst3Result VST3_CALL getPoint(int32_t index, int32_t& offset, Vst3ParamValue& value) override
  {
    if (index < 0 || index >= getPointCount())
      return kVst3InvalidArgument;
    offset = points[index].first;
    value = points[index].second;
    return kVst3ResultOk;
  }
  Vst3Result VST3_CALL addPoint(int32_t offset, Vst3ParamValue value, int32_t& index) override
  {
    index = getPointCount();
    points.emplace_back(offset, value);
    return kVst3ResultOk;
  }

  Vst3ParamId id;
  std::vector<std::pair<int32_t, Vst3ParamValue>> points;
};

class TestChanges final : public HostObject<Vst3ParameterChanges>
{
public:
  int32_t VST3_CALL getParameterCount() override { return static_cast<int32_t>(queues.size()); }
  Vst3ParamValueQueue* VST3_CALL getParameterData(int32_t index) override
  {
    return index >= 0 && index < getParameterCount() ? queues[index].get() : nullptr;
  }
  Vst3ParamValueQueue* VST3_CALL addParameterData(const Vst3ParamId& id, int32_t& index) override
  {
    for (size_t i = 0; i < queues.size(); ++i)
      if (queues[i]->id == id)
      {
        index = static_cast<int32_t>(i);
        return queues[i].get();
      }
    index = getParameterCount();
    queues.push_back(std::make_unique<TestQueue>(id));
    return queues.back().get();
  }
  void Add(Vst3ParamId id, int32_t offset, Vst3ParamValue value)
  {
    int32_t index = 0, point = 0;
    addParameterData(id, index)->addPoint(offset, value, point);
  }
  // The value of `id`'s last point, or -1.
  Vst3ParamValue Last(Vst3ParamId id) const
  {
    for (const auto& q : queues)
      if (q->id == id && !q->points.empty())
        return q->points.back().second;
    return -1.0;
  }

  std::vector<std::unique_ptr<TestQueue>> queues;
};

class TestHandler final : public HostObject<Vst3ComponentHandler>
{
public:
  Vst3Result VST3_CALL beginEdit(Vst3ParamId id) override { return Log("begin", id); }
  Vst3Result VST3_CALL performEdit(Vst3ParamId id, Vst3ParamValue value) override
  {
    performed.emplace_back(id, value);
    return Log("perform", id);
  }
  Vst3Result VST3_CALL endEdit(Vst3ParamId id) override { return Log("end", id); }
  Vst3Result VST3_CALL restartComponent(int32_t flags) override
  {
    restarts.push_back(flags);
    log.push_back("restart");
    if (duringRestart)
      duringRestart();
    return kVst3ResultOk;
  }

  // Runs inside every restartComponent, as a host's own handling would.
  std::function<void()> duringRestart;

  std::vector<std::string> log;
  std::vector<std::pair<Vst3ParamId, Vst3ParamValue>> performed;
  std::vector<int32_t> restarts;

private:
  Vst3Result Log(const char* what, Vst3ParamId id)
  {
    log.push_back(std::string(what) + " " + std::to_string(id));
    return kVst3ResultOk;
  }
};

// The interface `I` of `object`, or null; the caller releases it.
template <class I>
I* Query(Vst3Unknown* object)
{
  void* found = nullptr;
  if (!object || object->queryInterface(I::kIid.bytes, &found) != kVst3ResultOk)
    return nullptr;
  return static_cast<I*>(found);
}
