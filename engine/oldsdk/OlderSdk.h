#pragma once
// The binary interface of older-SDK module libraries: entry points, descriptors, records and the
// opcodes of the DSP dispatcher and host callback. Shared with code outside the system, so every
// layout here is fixed.
//
// The libraries are Linux x86-64 shared objects. Where the original 32-bit records held a pointer
// in a 4-byte slot, the slot is pointer-sized here: a descriptor is its 4-byte magic, 4 bytes of
// padding, then one pointer-sized slot per original 4-byte slot from offset 4 on. Dispatchers and
// host callbacks take the index and the value pointer-sized (some opcodes pass or return an
// address in them) and answer pointer-sized. Records without pointers keep their layout.

#include <cstdint>
#include <cstring>

namespace quillon::oldsdk {

// Every dispatcher and host callback: (descriptor, opcode, index, value, pointer, float).
using Callback = std::intptr_t (*)(void* descriptor, std::int32_t opcode, std::intptr_t index,
                                   std::intptr_t value, void* pointer, float option);
using Dispatcher = Callback;

// Exports.
inline constexpr char kMakeModuleExport[] = "makeModule";
inline constexpr char kMainExport[] = "main";
// makeModule(module index, part, host callback, host pointer): the part's descriptor or null.
using MakeModuleFunction = void* (*)(std::int32_t moduleIndex, std::int32_t part, Callback callback,
                                     void* host);
inline constexpr std::int32_t kPartDsp = 1;
inline constexpr std::int32_t kPartGui = 2;
// main(host callback): the DSP descriptor of the library's only module, or null.
using MainFunction = void* (*)(Callback callback);

// Magics in memory order.
inline constexpr char kDspMagic[4] = {'{', 'P', 'N', 'Q'};
inline constexpr char kGuiMagic[4] = {'M', 'P', 'N', 'Q'};
inline bool HasMagic(const void* descriptor, const char (&magic)[4]) {
  return descriptor && std::memcmp(descriptor, magic, 4) == 0;
}

// First generation ("main"): original offsets 0 magic, 4 dispatcher, 24 host, 44 sub-process.
using SubProcess1 = void (*)(void* descriptor, std::int32_t offset, std::int32_t count);
struct DspDescriptor1 {
  char magic[4];
  std::int32_t padding;
  Dispatcher dispatcher;
  std::intptr_t reserved1[4];
  void* host;  // written by the host after "main" answers
  std::intptr_t reserved2[4];
  SubProcess1 subProcess;
};

// Second generation ("makeModule"): original offsets 0 magic, 8 host, 12 module object,
// 20 dispatcher, 24 sub-process, 28 event function.
struct EventRecord;
using SubProcess2 = void (*)(void* object, std::int32_t offset, std::int32_t count);
using EventFunction = void (*)(void* object, const EventRecord* event);
struct DspDescriptor2 {
  char magic[4];
  std::int32_t padding;
  std::intptr_t reserved1;
  void* host;
  void* object;
  std::intptr_t reserved2;
  Dispatcher dispatcher;
  SubProcess2 subProcess;
  EventFunction event;
};

// GUI part ("makeModule" part 2): original offsets 0 magic, 8 dispatcher, 12 host.
struct GuiDescriptor {
  char magic[4];
  std::int32_t padding;
  std::intptr_t reserved;
  Dispatcher dispatcher;
  void* host;
};

// An event handed to the module (24 bytes): time is the low 32 bits of the sample clock.
struct EventRecord {
  std::int32_t time;
  std::int32_t type;
  std::int32_t parm1;
  std::int32_t parm2;
  std::int32_t parm3;
  std::int32_t zero;
};
static_assert(sizeof(EventRecord) == 24);
// Event types as the module sees them.
inline constexpr std::int32_t kModuleEventPin = 0;
inline constexpr std::int32_t kModuleEventMidi = 2;

// A pin as dispatcher opcode 6 describes it (zeroed by the host).
struct PinProperties {
  void* variable;  // the module's variable; for an audio pin its buffer-pointer variable
  std::int32_t direction;
  std::int32_t datatype;
  const char* name;
  const char* defaultValue;
  const char* metadata;
  std::int32_t flags;
  std::int32_t reserved;
};

// Dispatcher opcodes of the DSP part.
enum DspOpcode : std::int32_t {
  kDspStart = 0,
  kDspStop = 1,
  kDspSampleRate = 2,
  kDspBlockSize = 3,
  kDspGetId = 4,
  kDspGetName = 5,
  kDspGetPin = 6,
  kDspEvent = 7,
  kDspSleepChange = 8,
  kDspGetProperties = 9,
  kDspNoEventsPending = 10,
  kDspGetSdkVersion = 11,
  kDspGuiMessage = 12,
};
// Size of the buffer opcodes 4 and 5 fill.
inline constexpr std::int32_t kNameBufferSize = 256;

// Host-callback opcodes of the DSP part.
enum HostOpcode : std::int32_t {
  kHostSendPin = 0,
  kHostIsConnected = 1,
  kHostRefreshText = 2,
  kHostBlockStart = 3,
  kHostSendMidi = 4,
  kHostInputCount = 5,
  kHostOutputCount = 6,
  kHostSampleBuffer = 7,
  kHostMasterBlockStart = 8,
  kHostTimeInfo = 9,
  kHostSleep = 10,
  kHostEmptyText = 11,
  kHostFirstClone = 12,
  kHostNextClone = 13,
  kHostPinCount = 14,
  kHostCallVstHost = 15,
  kHostPinFilePath = 16,
  kHostSendToGui = 17,
  kHostHandle = 18,
  kHostQueueEvent = 19,
  kHostSharedTable = 20,
  kHostSetText = 21,
  kHostReloadProcess = 22,
  kHostResolvePath = 23,
  kHostVersion = 24,
};
// What opcode 24 answers.
inline constexpr std::intptr_t kHostVersionNumber = 121310;
// What the second-generation callback answers for a descriptor that is not the wrapper's own.
inline constexpr std::intptr_t kForeignDescriptor = -1;

// The record of opcode 19 (time, type, parm1, parm2, parm3) and of opcodes 15 and 21 of the GUI
// (opcode, index, value, pointer, float), passed by address.
struct QueuedEventRecord {
  std::int32_t time, type, parm1, parm2, parm3;
};
struct VstCallRecord {
  std::int32_t opcode;
  std::int32_t index;
  std::intptr_t value;
  void* pointer;
  float option;
};

// GUI part: the face record handed with paint and mouse calls.
struct FaceRecord {
  std::int32_t width;
  std::int32_t height;
  void* face;  // the face object; the module passes it back to name the face
};
// GUI part: what the paint call's index points at on this platform (the device context of the
// original): the face's visible pixels, 0xTTRRGGBB, which the module may write inside the clip.
// Pixel (x, y) of the face, clipLeft <= x < clipRight and clipTop <= y < clipBottom, is
// pixels[(y - clipTop) * stride + (x - clipLeft)].
struct FaceSurface {
  std::uint32_t* pixels;
  std::int32_t stride;  // pixels from a row to the next; negative for bottom-up surfaces
  std::int32_t clipLeft, clipTop, clipRight, clipBottom;
};

// GUI dispatcher opcodes.
enum GuiOpcode : std::int32_t {
  kGuiOpen = 0,
  kGuiClose = 1,
  kGuiPaint = 2,
  kGuiMouseDown = 3,
  kGuiMouseUp = 4,
  kGuiMouseMove = 5,
  kGuiDspMessage = 6,
  kGuiPinChanged = 7,
  kGuiFaceShown = 8,
  kGuiFaceHidden = 9,
  kGuiIdle = 10,
  kGuiWireAdded = 11,
  kGuiWireRemoved = 12,
};
// The highest GUI host-callback opcode; others answer 0.
inline constexpr std::int32_t kGuiHostLastOpcode = 32;

// Pin flags the listing reads.
inline constexpr std::int32_t kPinDefaultAudio = 0x1;
inline constexpr std::int32_t kPinPrivate = 0x100;
inline constexpr std::int32_t kPinLinear = 0x200;
inline constexpr std::int32_t kPinGui = 0x400;
inline constexpr std::int32_t kPinNoAutomation = 0x2000;
inline constexpr std::int32_t kPinDspParameter = 0x8000;
inline constexpr std::int32_t kPinParameter = 0x10000;
inline constexpr std::int32_t kPinCp1252 = 0x4000000;

}  // namespace quillon::oldsdk
