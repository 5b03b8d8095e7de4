// ug_plugin: the host callback of older-SDK DSP modules, one small handler per opcode.
#include <cstring>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/master/LookupTable.h"
#include "engine/midi/MidiStatus.h"
#include "engine/module/IModuleType.h"
#include "engine/module/PinDescription.h"
#include "engine/oldsdk/ug_plugin.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/text/CodePages.h"
#include "engine/text/Paths.h"

namespace quillon {
namespace {

using namespace oldsdk;

// The result turns negative once bit 31 is set; FullTime goes through an unsigned cast, so the
// sign is lost again on the way back.
std::int32_t Low32(std::int64_t time) { return static_cast<std::int32_t>(time); }

// The number of MIDI bytes a message with this status carries.
std::int32_t MidiLength(std::uint8_t status) {
  // The mask drops the channel, so 0xC5 counts as a program change and gives 2: the status and one
  // data byte.
  switch (status & midi::kKindMask) {
    case midi::kProgramChange:
    case midi::kChannelPressure:
      return 2;
    case midi::kSystem:
      return 1;
    default:
      return 3;
  }
}

}  // namespace

// The position in this table is the opcode, so its order is part of the binary interface to the
// modules: 0 is HostSendPin, 21 HostSetText, 24 HostVersion. Moving or inserting an entry would
// lead existing modules to the wrong handler.
const std::array<ug_plugin::HostHandler, kHostVersion + 1> ug_plugin::kHostHandlers = {
    &ug_plugin::HostSendPin,     &ug_plugin::HostIsConnected,   &ug_plugin::HostRefreshText,
    &ug_plugin::HostBlockStart,  &ug_plugin::HostSendMidi,      &ug_plugin::HostInputCount,
    &ug_plugin::HostOutputCount, &ug_plugin::HostSampleBuffer,  &ug_plugin::HostMasterBlockStart,
    &ug_plugin::HostTimeInfo,    &ug_plugin::HostSleep,         &ug_plugin::HostEmptyText,
    &ug_plugin::HostFirstClone,  &ug_plugin::HostNextClone,     &ug_plugin::HostPinCount,
    &ug_plugin::HostCallVstHost, &ug_plugin::HostPinFilePath,   &ug_plugin::HostSendToGui,
    &ug_plugin::HostHandle,      &ug_plugin::HostQueueEvent,    &ug_plugin::HostSharedTable,
    &ug_plugin::HostSetText,     &ug_plugin::HostReloadProcess, &ug_plugin::HostResolvePath,
    &ug_plugin::HostVersion,
};

std::intptr_t ug_plugin::OnHostCall(std::int32_t opcode, std::intptr_t index, std::intptr_t value,
                                    void* pointer, float option) {
  // kHostVersion itself is still a valid opcode, as the table has one entry more. Others are
  // answered with 0 and reach no handler.
  if (opcode < 0 || opcode > kHostVersion) return 0;
  return (this->*kHostHandlers[static_cast<std::size_t>(opcode)])(index, value, pointer, option);
}

// Widens a module's 32-bit time to the engine's 64-bit clock. The upper half comes from the
// master's block start, and 2^32 is added if the result would lie before that start. With start
// 0x1FFFFFFF0 and low part 0x10, the first guess 0x100000010 is too early and becomes 0x200000010.
// The result is thus at or after the block start; without a master the start counts as 0.
std::int64_t ug_plugin::FullTime(std::intptr_t time) const {
  const std::int64_t start = AudioMaster() ? AudioMaster()->BlockStartClock() : 0;
  const auto low = static_cast<std::uint32_t>(time);
  std::int64_t full = (start & ~std::int64_t{0xFFFFFFFF}) | low;
  if (full < start) full += std::int64_t{1} << 32;
  return full;
}

UPlug* ug_plugin::PinOrNull(std::intptr_t index) const {
  // Compared at full pointer width before the narrowing below, so that a huge index cannot wrap
  // round to a valid plug number.
  if (index < 0 || index >= static_cast<std::intptr_t>(Plugs().size())) return nullptr;
  return Plug(static_cast<std::int32_t>(index));
}

std::intptr_t ug_plugin::HostSendPin(std::intptr_t index, std::intptr_t state, void* time, float) {
  UPlug* plug = PinOrNull(index);
  if (!plug || !plug->IsOutput()) return 0;
  // The pointer argument carries a number here, the low 32 bits of the time, and is not an
  // address.
  const std::int64_t at = FullTime(reinterpret_cast<std::intptr_t>(time));
  // FullTime rules out only times before the master's block start; this module's own block may
  // begin later, and a time before that is dropped.
  if (at < blockStart_) return 0;
  // `state` matters for audio pins alone. For the other types SendPinValue gets just the plug and
  // the time.
  if (plug->datatype == kDtAudio)
    plug->TransmitState(at, static_cast<std::int32_t>(state));
  else
    SendPinValue(at, plug);
  return 0;
}

std::intptr_t ug_plugin::HostIsConnected(std::intptr_t index, std::intptr_t, void*, float) {
  UPlug* plug = PinOrNull(index);
  return plug && plug->HasRealConnection() ? 1 : 0;
}

std::intptr_t ug_plugin::HostRefreshText(std::intptr_t index, std::intptr_t, void*, float) {
  if (PinOrNull(index)) RefreshTextPin(static_cast<std::int32_t>(index));
  return 0;
}

std::intptr_t ug_plugin::HostBlockStart(std::intptr_t, std::intptr_t, void*, float) {
  return Low32(blockStart_);
}

std::intptr_t ug_plugin::HostSendMidi(std::intptr_t index, std::intptr_t value, void* time, float) {
  UPlug* plug = PinOrNull(index);
  if (!plug || plug->datatype != kDtMidi) return 0;
  const auto word = static_cast<std::uint32_t>(value);
  // The first MIDI byte sits in the lowest bits: 0x643C90 unpacks to 90 3C 64.
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(word),
                                 static_cast<std::uint8_t>(word >> 8),
                                 static_cast<std::uint8_t>(word >> 16)};
  const std::int64_t at = FullTime(reinterpret_cast<std::intptr_t>(time));
  // An output is sent all three bytes whatever the status. On an input pin the message is queued
  // as an event for that plug, with the length its status calls for, so a program change goes in
  // with 2 bytes.
  if (plug->IsOutput()) {
    if (auto* sender = static_cast<MidiOutputPin*>(plug->valueHolder)) sender->Send(at, bytes, 3);
  } else {
    QueueDataEvent(at, plug->index, kDtMidi, bytes, MidiLength(bytes[0]));
  }
  return 0;
}

std::intptr_t ug_plugin::HostInputCount(std::intptr_t, std::intptr_t, void*, float) {
  std::intptr_t n = 0;
  for (const auto& plug : Plugs()) n += plug->IsInput() ? 1 : 0;
  return n;
}

std::intptr_t ug_plugin::HostOutputCount(std::intptr_t, std::intptr_t, void*, float) {
  std::intptr_t n = 0;
  for (const auto& plug : Plugs()) n += plug->IsOutput() ? 1 : 0;
  return n;
}

std::intptr_t ug_plugin::HostSampleBuffer(std::intptr_t index, std::intptr_t, void*, float) {
  UPlug* plug = PinOrNull(index);
  return plug ? reinterpret_cast<std::intptr_t>(plug->GetSamplePtr()) : 0;
}

// Reads the master's clock, where HostBlockStart answers with the module's own blockStart_.
std::intptr_t ug_plugin::HostMasterBlockStart(std::intptr_t, std::intptr_t, void*, float) {
  return AudioMaster() ? Low32(AudioMaster()->BlockStartClock()) : 0;
}

std::intptr_t ug_plugin::HostTimeInfo(std::intptr_t, std::intptr_t flags, void*, float) {
  if (!AudioMaster()) return 0;
  return reinterpret_cast<std::intptr_t>(
      AudioMaster()->GetTimeInfo(static_cast<std::int32_t>(flags)));
}

std::intptr_t ug_plugin::HostSleep(std::intptr_t, std::intptr_t, void*, float) {
  Sleep();
  return 1;
}

// Writes just the terminator, so one char of room is enough.
std::intptr_t ug_plugin::HostEmptyText(std::intptr_t, std::intptr_t, void* buffer, float) {
  if (buffer) *static_cast<char*>(buffer) = '\0';
  return 1;
}

// The module receives the clone's descriptor, not the engine object. `out` is set to null if there
// is no clone or it is no ug_plugin; the answer is 1 either way, so the caller has to look at
// `out`.
std::intptr_t ug_plugin::HostFirstClone(std::intptr_t, std::intptr_t, void* out, float) {
  auto* first = dynamic_cast<ug_plugin*>(GetFirstClone());
  if (out) *static_cast<void**>(out) = first ? first->descriptor_ : nullptr;
  return 1;
}

// Steps on from this module, so a walk over the clones makes each call through the clone reached
// last, until `out` is null.
std::intptr_t ug_plugin::HostNextClone(std::intptr_t, std::intptr_t, void* out, float) {
  auto* next = dynamic_cast<ug_plugin*>(NextClone());
  if (out) *static_cast<void**>(out) = next ? next->descriptor_ : nullptr;
  return 1;
}

std::intptr_t ug_plugin::HostPinCount(std::intptr_t, std::intptr_t, void*, float) {
  return static_cast<std::intptr_t>(Plugs().size());
}

// The module's code runs in our process already: passing its call on is no new trust.
std::intptr_t ug_plugin::HostCallVstHost(std::intptr_t, std::intptr_t, void* record, float) {
  if (!record || !AudioMaster()) return 0;
  const auto& call = *static_cast<const VstCallRecord*>(record);
  return AudioMaster()->CallHost(call.opcode, call.index, call.value, call.pointer, call.option);
}

std::intptr_t ug_plugin::HostPinFilePath(std::intptr_t index, std::intptr_t size, void* buffer,
                                         float) {
  UPlug* plug = PinOrNull(index);
  if (!plug || plug->datatype != kDtText || !plug->valueHolder || !buffer || !AudioMaster())
    return 0;
  // The pin's metadata goes in the place where HostResolvePath passes the file extension; a pin
  // without a description passes an empty text.
  const PinDescription* pin = ModuleInfo() ? ModuleInfo()->FindPlug(plug->id) : nullptr;
  const std::u16string path = AudioMaster()->Shell()->ResolveFilename(
      *static_cast<const std::u16string*>(plug->valueHolder),
      pin ? pin->MetadataRef() : std::u16string());
  WstringToAnsiBuffer(path, static_cast<char*>(buffer), static_cast<std::int32_t>(size));
  return 0;
}

std::intptr_t ug_plugin::HostSendToGui(std::intptr_t size, std::intptr_t messageId, void* bytes,
                                       float) {
  // Everything is checked before the first write, so a refused message leaves nothing half written
  // in the stream.
  if (size < 0 || size > kMaxGuiMessage || (size > 0 && !bytes) || !AudioMaster()) return 0;
  my_output_stream& out = AudioMaster()->Shell()->GetDspToGuiStream();
  const auto n = static_cast<std::int32_t>(size);
  // The length n + 8 covers what follows it: two 32-bit numbers, the message id and n, then the
  // data. 12 bytes of data are announced as 20.
  out << Handle() << kMsgSdk << (n + 8) << static_cast<std::int32_t>(messageId) << n;
  if (n > 0) out.Write(bytes, n);
  return 0;
}

std::intptr_t ug_plugin::HostHandle(std::intptr_t, std::intptr_t, void*, float) { return Handle(); }

std::intptr_t ug_plugin::HostQueueEvent(std::intptr_t, std::intptr_t, void* record, float) {
  if (!record) return 0;
  const auto& r = *static_cast<const QueuedEventRecord*>(record);
  // The record's time is a 32-bit one like those of the other calls. If no event can be made, the
  // request is dropped and the module still gets 0.
  if (TimedEvent* e = Events().Make(FullTime(r.time), r.type, r.parm1, r.parm2, r.parm3))
    AddEvent(e);
  return 0;
}

// Answers 1 only to the call that finds the table uninitialised. The mark is set before returning,
// so a later call for the same table gets 0 along with the address. The address is written in both
// cases, and is null if no table could be had.
std::intptr_t ug_plugin::HostSharedTable(std::intptr_t out, std::intptr_t entries, void* name,
                                         float sampleRate) {
  auto** address = reinterpret_cast<float**>(out);
  if (!address || !name || entries <= 0 || !AudioMaster()) return 0;
  LookupTable* table = AudioMaster()->AllocateSharedTable(
      AnsiToWstring(static_cast<const char*>(name)), static_cast<std::int32_t>(sampleRate),
      static_cast<std::int32_t>(entries), false, true, false);
  *address = table ? table->FloatData() : nullptr;
  if (!table || table->IsInitialised()) return 0;
  table->SetInitialised();
  return 1;
}

std::intptr_t ug_plugin::HostSetText(std::intptr_t index, std::intptr_t, void* text, float) {
  UPlug* plug = PinOrNull(index);
  if (!plug || plug->datatype != kDtText || !plug->valueHolder || !text) return 0;
  // The pin's own flag picks the code page; a plug without a TextPin takes the general conversion.
  TextPin* pin = FindTextPin(plug->index);
  const char* narrow = static_cast<const char*>(text);
  *static_cast<std::u16string*>(plug->valueHolder) =
      pin && pin->cp1252 ? Cp1252ToWstring(narrow) : AnsiToWstring(narrow);
  // This call carries no time, so the new text is stamped with the start of the module's block.
  SendPinValue(blockStart_, plug);
  return 0;
}

std::intptr_t ug_plugin::HostReloadProcess(std::intptr_t, std::intptr_t, void*, float) {
  ReloadSubProcess();
  return 0;
}

std::intptr_t ug_plugin::HostResolvePath(std::intptr_t name, std::intptr_t size, void* buffer,
                                         float) {
  const auto* shortName = reinterpret_cast<const char16_t*>(name);
  if (!shortName || !buffer || size <= 0 || !AudioMaster()) return 0;
  // The name must end in a zero character, as its length is found by scanning. Unlike
  // HostPinFilePath, this call works in UTF-16 on both sides.
  const std::u16string text(shortName);
  const std::u16string path = AudioMaster()->Shell()->ResolveFilename(text, GetFileExtension(text));
  CopyWstringToBuffer(path, static_cast<char16_t*>(buffer), static_cast<std::int32_t>(size));
  return 0;
}

std::intptr_t ug_plugin::HostVersion(std::intptr_t, std::intptr_t, void*, float) {
  return kHostVersionNumber;
}

}  // namespace quillon
