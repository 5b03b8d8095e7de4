#pragma once
// The newer module SDK's binary interfaces, as far as the registry creates objects through them.
// COM-style: every interface starts with IMpUnknown's three operations, every operation answers
// an int32 result code, and interfaces are asked for by a 16-byte id. No virtual destructor: an
// object is freed by its own release. Wide texts are UTF-16.
//
// Pointer-carrying fields are pointer-sized. Called on the thread that creates, opens or runs
// the object.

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
inline constexpr MpGuid kIidMpPlugin2{
    0x1E07E3E8, 0x4D1A, 0x4B6E, {0x9C, 0x11, 0x5A, 0x2F, 0x73, 0x08, 0xE1, 0x4C}};
inline constexpr MpGuid kIidMpHost{
    0x4F1B532F, 0x2D3C, 0x4A5F, {0x8E, 0x42, 0x17, 0x6B, 0x90, 0xA3, 0x5C, 0xD1}};
inline constexpr MpGuid kIidMpCloneIterator{
    0xD880BA72, 0x6E3F, 0x4F19, {0x8B, 0x5C, 0x03, 0xD7, 0x2A, 0x61, 0xFE, 0x98}};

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

// An event handed to a DSP part: a chain through `next`, valid only during the process call.
struct MpEvent {
  std::int32_t timeDelta;  // samples after the start of the call
  std::int32_t eventType;  // 100 pin value, 101/102 streaming start/stop, 103 MIDI, 104 start
  std::int32_t parm1;      // the pin's index in the module's pin list
  std::int32_t parm2;      // value size in bytes (100, 103)
  std::int32_t parm3;      // the value itself when it has at most 4 bytes
  std::int32_t parm4;
  const char* extraData;  // the value when it has more than 4 bytes, else null
  MpEvent* next;
};

inline constexpr std::int32_t kMpEventPinValue = 100;
inline constexpr std::int32_t kMpEventStreamingStart = 101;
inline constexpr std::int32_t kMpEventStreamingStop = 102;
inline constexpr std::int32_t kMpEventMidi = 103;
inline constexpr std::int32_t kMpEventStart = 104;

// The audio interface of a module's DSP part.
class IMpPlugin : public IMpUnknown {
 public:
  virtual std::int32_t open() = 0;
  virtual std::int32_t setBuffer(std::int32_t pinId, float* buffer) = 0;
  virtual std::int32_t process(std::int32_t count, const MpEvent* events) = 0;
  virtual std::int32_t receiveMessageFromGui(std::int32_t id, std::int32_t size,
                                             const void* data) = 0;
};

// The second form of the audio interface: open takes the host.
class IMpPlugin2 : public IMpUnknown {
 public:
  virtual std::int32_t open(IMpUnknown* host) = 0;
  virtual std::int32_t setBuffer(std::int32_t pinId, float* buffer) = 0;
  virtual std::int32_t process(std::int32_t count, const MpEvent* events) = 0;
  virtual std::int32_t receiveMessageFromGui(std::int32_t id, std::int32_t size,
                                             const void* data) = 0;
};

// A read-only file handed out by a host; close frees it. Not reference counted.
class IProtectedFile {
 public:
  virtual std::int32_t close() = 0;
  virtual std::int32_t getSize(std::int32_t* size) = 0;
  // 0 when exactly `count` bytes were read, else -1.
  virtual std::int32_t read(char* buffer, std::int32_t count) = 0;
};

// Pin directions a pin iterator answers (MpPinIterator.h).
inline constexpr std::int32_t kMpPinIn = 0;
inline constexpr std::int32_t kMpPinOut = 1;

class IMpCloneIterator : public IMpUnknown {
 public:
  virtual std::int32_t first() = 0;
  // The current clone's audio interface (no reference added), then the next clone; past the
  // last nothing is written.
  virtual std::int32_t next(IMpUnknown** clone) = 0;
};

// The host a module's DSP part is given.
class IMpHost : public IMpUnknown {
 public:
  virtual std::int32_t setPin(std::int32_t timeDelta, std::int32_t pinId, std::int32_t size,
                              const void* data) = 0;
  virtual std::int32_t setPinStreaming(std::int32_t timeDelta, std::int32_t pinId,
                                       std::int32_t streaming) = 0;
  virtual std::int32_t sleep() = 0;
  virtual std::int32_t sendMessageToGui(std::int32_t id, std::int32_t size, const void* data) = 0;
  virtual std::int32_t getBlockSize(std::int32_t* size) = 0;
  virtual std::int32_t getSampleRate(float* rate) = 0;
  virtual std::int32_t getHandle(std::int32_t* handle) = 0;
  virtual std::int32_t getHostId(std::int32_t maxChars, char16_t* text) = 0;
  virtual std::int32_t getHostVersion(std::int32_t* version) = 0;
  virtual std::int32_t getRegisteredName(std::int32_t maxChars, char16_t* text) = 0;
  virtual std::int32_t createPinIterator(void** iterator) = 0;
  virtual std::int32_t isPerVoice(std::int32_t* perVoice) = 0;
  virtual std::int32_t createCloneIterator(void** iterator) = 0;
  virtual std::int32_t allocateSharedMemory(const char16_t* name, void** data, float sampleRate,
                                            std::int32_t size, std::int32_t* needInitialise) = 0;
  virtual std::int32_t resolveFilename(const char16_t* name, std::int32_t maxChars,
                                       char16_t* text) = 0;
  virtual std::int32_t openProtectedFile(const char16_t* name, IProtectedFile** file) = 0;
};

inline constexpr std::int32_t kAudioHostVersion = 120680;

// The export of a module library: stores its base object (an IMpUnknown with one reference) at
// `object`.
using MpGetFactoryFunction = std::int32_t (*)(void** object);
inline constexpr char kMpGetFactoryExport[] = "MP_GetFactory";
// The optional export of a library whose GUI parts make windows of their own: hands their pending
// messages and due timers to the windows on the calling (GUI) thread. It stands in for the
// process's message loop, which no host gives a plug-in here. Older libraries lack it.
using MpPumpWindowsFunction = void (*)();
inline constexpr char kMpPumpWindowsExport[] = "MP_PumpWindows";

}  // namespace quillon::qnsdk
