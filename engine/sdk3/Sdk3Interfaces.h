#pragma once
// The newer module SDK's binary interfaces, as far as the registry creates objects through them.
// COM-style: every interface starts with IMpUnknown's three operations, every operation answers
// an int32 result code, and interfaces are asked for by a 16-byte id. No virtual destructor: an
// object is freed by its own release. Wide texts are UTF-16.
//
// The host interface of a DSP part (IMpHost) carries only IMpUnknown's operations so far; its
// services come with the hosting of newer-SDK modules. Called on the thread that creates, opens
// or runs the object.

#include <cstdint>
#include <cstring>

namespace quillon::qnsdk {

struct MpGuid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend bool operator==(const MpGuid& a, const MpGuid& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

inline constexpr std::int32_t kMpOk = 0;
inline constexpr std::int32_t kMpFail = -1;
inline constexpr std::int32_t kMpNoSupport = -2;

inline constexpr MpGuid kIidMpUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr MpGuid kIidMpFactory{
    0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};
inline constexpr MpGuid kIidMpPlugin{
    0x2B0DFC7E, 0xA539, 0x49CD, {0xB7, 0x2D, 0x32, 0xFF, 0x9D, 0xF0, 0xD9, 0xE4}};

class IMpUnknown {
 public:
  virtual std::int32_t queryInterface(const MpGuid& iid, void** object) = 0;
  virtual std::int32_t addRef() = 0;
  virtual std::int32_t release() = 0;
};

// What a library's factory makes objects from.
inline constexpr std::int32_t kSubTypeDsp = 0;
inline constexpr std::int32_t kSubTypeGui = 1;

// The factory interface of a module library (SdkFactoryInterface). The new object carries one
// reference for the caller.
class IMpFactory : public IMpUnknown {
 public:
  virtual std::int32_t createInstance(const char16_t* moduleId, std::int32_t subType,
                                      IMpUnknown* host, void** object) = 0;
};

struct MpEvent;

// The audio interface of a module's DSP part.
class IMpPlugin : public IMpUnknown {
 public:
  virtual std::int32_t open() = 0;
  virtual std::int32_t setBuffer(std::int32_t pinId, float* buffer) = 0;
  virtual std::int32_t process(std::int32_t count, const MpEvent* events) = 0;
  virtual std::int32_t receiveMessageFromGui(std::int32_t id, std::int32_t size,
                                             const void* data) = 0;
};

// The host a module's DSP part is given.
class IMpHost : public IMpUnknown {};

// The export of a module library: stores its base object (an IMpUnknown with one reference) at
// `object`.
using MpGetFactoryFunction = std::int32_t (*)(void** object);
inline constexpr char kMpGetFactoryExport[] = "MP_GetFactory";

}  // namespace quillon::qnsdk
