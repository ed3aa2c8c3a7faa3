#pragma once
// State chunks spelled out byte by byte, the way a host stores them: the tests compare what the
// plug-in writes with these and hand it chunks of every layout, well-formed or not.

#include <cstdint>
#include <cstring>
#include <vector>

class StateBytes
{
public:
  StateBytes& Int32(int32_t v)
  {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  StateBytes& Double(double v)
  {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
      bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    return *this;
  }
  StateBytes& Doubles(const std::vector<double>& values)
  {
    for (double v : values)
      Double(v);
    return *this;
  }
  StateBytes& Raw(const std::vector<unsigned char>& more)
  {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }

  // The first release's chunk: marker, version 1.0, one double per value.
  static std::vector<unsigned char> FirstRelease(const std::vector<double>& values)
  {
    return StateBytes().Int32(kMarker).Int32(0x10000).Doubles(values).bytes;
  }
  // The current layout: marker, version, the count and the values, then the settings list
  // (`settings` holds its fields, already encoded) with its length in front.
  static std::vector<unsigned char> Current(const std::vector<double>& values,
                                            const std::vector<unsigned char>& settings = {},
                                            int32_t version = 0x10100)
  {
    StateBytes out;
    out.Int32(kMarker).Int32(version).Int32(static_cast<int32_t>(values.size())).Doubles(values);
    out.Int32(static_cast<int32_t>(settings.size())).Raw(settings);
    return out.bytes;
  }
  // One settings field.
  static std::vector<unsigned char> Field(int32_t tag, const std::vector<unsigned char>& payload)
  {
    return StateBytes().Int32(tag).Int32(static_cast<int32_t>(payload.size())).Raw(payload).bytes;
  }

  static constexpr int32_t kMarker = 0x70666674;
  std::vector<unsigned char> bytes;
};
