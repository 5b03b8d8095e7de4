#pragma once
// One DSP pin: its module, direction and datatype, where its value lives (a member variable of the
// module, storage of its own or a sample block), its wires and the stream state it announces to
// the modules it drives (0 static, 1 one-off, 2 streaming), as time-stamped events.
// Made, given buffers and wired while the graph is built (GUI thread); values and states flow on
// the audio thread.

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/module/FlagSet.h"
#include "engine/module/PinDatatype.h"
#include "engine/module/PlugConnection.h"

namespace quillon {

class PinDescription;
class USampBlock;
class ug_base;

// Plug flags (the flags word of a DSP pin).
enum class PlugFlag : std::uint32_t {
  nonLinear = 0x2,
  polyphonic = 0x4,
  summingInput = 0x10,
  changed = 0x20,  // an output whose value must still be sent
  ownsHolder = 0x40,
  parameter = 0x80,
  hostControl = 0x100,
  sdkFlag = 0x200,
  perVoiceWatch = 0x400,      // a watcher's input fed by a per-voice module
  drivenByParameter = 0x800,  // an input fed by a patch parameter
};
template <>
inline constexpr bool kIsFlagSet<PlugFlag> = true;
using PlugFlags = FlagSet<PlugFlag>;

enum StreamState : std::int32_t { kStateStatic = 0, kStateOneOff = 1, kStateStreaming = 2 };

// The far end of one wire from an output.
struct DrivenInput {
  ug_base* module;
  std::int32_t input;  // the driven pin's index on that module
};

class UPlug {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  // From a pin description: bindings, direction (inverted by pin flag 0x8000), datatype, pin index
  // and the plug flags the description implies.
  UPlug(ug_base* owner, const PinDescription& description);
  UPlug(ug_base* owner, std::int32_t direction, std::int32_t datatype);
  // For clones: direction, datatype, flags and id of `other`; no value holder.
  UPlug(ug_base* owner, const UPlug& other);
  virtual ~UPlug();
  UPlug(const UPlug&) = delete;
  UPlug& operator=(const UPlug&) = delete;

  // Makes the value holder for the datatype when none is bound (audio outputs always get a block).
  void AllocateBuffer();
  void FreeBuffer();
  // An audio input that no block reached (no source in the graph) reads a block of zeros shared
  // by every such input of that length; it is never written. GUI thread, as the graph opens.
  void UseZerosWhenUnsourced();

  // The samples of the pin: an output's own block, an input's driving block; null when none.
  float* GetSamplePtr() const;
  USampBlock* GetSampBlock() const;
  // The sample at the owner's position in the block.
  float GetValue() const;
  // By datatype from 8-bit (UTF-8) text; audio takes volts and fills the block with volts / 10.
  void SetValueFromText(std::string_view text);
  void CopyValueFrom(const UPlug& other);

  // Queues the value on every driven module (4 bytes or fewer travel inside the event).
  void SendData(std::int64_t time, std::int32_t size, const void* bytes) const;
  // The same, to driven per-voice modules of that voice only.
  void SendDataToVoice(std::int64_t time, std::int32_t voiceId, std::int32_t size,
                       const void* bytes) const;
  // Announces a stream state; repeated static or streaming states and a second one-off at one
  // sample are not sent.
  void TransmitState(std::int64_t time, std::int32_t state);
  // Gives the pin its default (see the pin rules: outputs take it, inputs pass it to their source,
  // an unconnected input gets a source on the structure's default or parameter setter).
  void SetDefault(std::string_view text);
  bool HasRealConnection() const;
  bool IsAutoDuplicate() const { return flags.Has(PlugFlag::summingInput); }
  bool IsInput() const { return direction == kDirIn; }
  bool IsOutput() const { return direction == kDirOut; }

  void RemoveConnection(PlugConnection* connection);
  void DeleteConnections();
  // Takes this pin out of the signal path: the wires that drive its partner are re-made to the
  // pins this one drove.
  void DisconnectAll();

  // What the audio thread reads to send a value or state sits in the first cache line.
  ug_base* owner;
  void* valueHolder = nullptr;
  // An output's wires as the module and input each drives, in wiring order, kept beside
  // `connections` so that a send reads neither the wire nor the driven pin.
  std::vector<DrivenInput> drivenInputs;
  std::int32_t direction;
  std::int32_t datatype;
  PlugFlags flags;
  std::int32_t streamState = kStateStatic;
  std::int64_t lastOneOffTime = kNever;
  std::int32_t id = -1;
  std::int32_t index = -1;
  float** bufferVariable = nullptr;
  UPlug* partner = nullptr;
  UPlug* proxy = nullptr;
  std::vector<PlugConnection*> connections;
  // The pin's own storage: a 4-byte value, or an audio input's driving block.
  union OwnedValue {
    USampBlock* block;
    std::int16_t enumValue;
    std::int32_t intValue;
    float floatValue;
    bool boolValue;
  } ownedValue{};
  // A suspended owner's latest pin event, kept here instead of in the pool (0: none); its value
  // is already in the holder. Queued as an event when the owner resumes.
  std::int32_t pendingEventType = 0;
  std::int64_t pendingEventTime = 0;

 private:
  void* OwnedSlot();
  UPlug* FindDefaultTarget();
};

}  // namespace quillon
