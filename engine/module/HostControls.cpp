/*
 * Maps host control names to ids, and ids to a name, datatype and default automation code, all
 * from one constant table. A name is found by scanning the rows, while an id is used directly as
 * the row number, so the table's order is part of its meaning.
 */
#include "engine/module/HostControls.h"

#include "engine/module/PinDatatype.h"

namespace quillon {
namespace {

struct HostControlEntry {
  std::u16string_view name;
  std::int32_t id;
  std::int32_t datatype;
  // Type in the top byte, number below: 0x02000040 is type 2, number 64. The Voice/ rows use types
  // 19 and up, and -1 means no code.
  std::int32_t automation;
};

// Row n must hold id n, because Entry indexes by id. A row left out at the end would still compile
// and leave a blank entry.
constexpr HostControlEntry kHostControls[kHostControlCount] = {
    {u"PatchCommands", kHcPatchCommands, kDtInt, -1},
    {u"MidiChannelIn", kHcMidiChannelIn, kDtInt, -1},
    {u"ProgramNamesList", kHcProgramNamesList, kDtText, -1},
    {u"Program", kHcProgram, kDtInt, -1},
    {u"ProgramName", kHcProgramName, kDtText, -1},
    {u"Voice/Trigger", kHcVoiceTrigger, kDtFloat, 0x18000000},
    {u"Voice/Gate", kHcVoiceGate, kDtFloat, 0x14000000},
    {u"Voice/Pitch", kHcVoicePitch, kDtFloat, 0x13000000},
    {u"Voice/VelocityKeyOn", kHcVoiceVelocityKeyOn, kDtFloat, 0x15000000},
    {u"Voice/VelocityKeyOff", kHcVoiceVelocityKeyOff, kDtFloat, 0x16000000},
    {u"Voice/Aftertouch", kHcVoiceAftertouch, kDtFloat, 0x17000000},
    {u"Voice/VirtualVoiceId", kHcVoiceVirtualVoiceId, kDtInt, 0x1B000000},
    {u"Voice/Active", kHcVoiceActive, kDtFloat, 0x19000000},
    {u"XXXXXXXXXX", kHcPlaceholder, kDtFloat, -1},
    {u"VoiceAllocationMode", kHcVoiceAllocationMode, kDtInt, -1},
    {u"Bender", kHcBender, kDtFloat, 0x06000000},
    {u"HoldPedal", kHcHoldPedal, kDtFloat, 0x02000040},
    {u"Channel Pressure", kHcChannelPressure, kDtFloat, 0x07000000},
    {u"Time/BPM", kHcTimeBpm, kDtFloat, 0x08000000},
    {u"Time/SongPosition", kHcTimeSongPosition, kDtFloat, 0x0A000000},
    {u"Time/TransportPlaying", kHcTimeTransportPlaying, kDtBool, 0x09000000},
    {u"Polyphony", kHcPolyphony, kDtInt, -1},
    {u"ReserveVoices", kHcReserveVoices, kDtInt, -1},
    {u"Oversampling/Rate", kHcOversamplingRate, kDtEnum, -1},
    {u"Oversampling/Filter", kHcOversamplingFilter, kDtEnum, -1},
};

const HostControlEntry* Entry(std::int32_t id) {
  return id >= 0 && id < kHostControlCount ? &kHostControls[id] : nullptr;
}

}  // namespace

// The match is case-sensitive: "Bender" gives 15, "bender" gives -1.
std::int32_t LookupHostControl(std::u16string_view name) {
  if (name.empty()) return -1;
  for (const auto& e : kHostControls)
    if (e.name == name) return e.id;
  return -1;
}

std::u16string HostControlName(std::int32_t id) {
  const auto* e = Entry(id);
  return e ? std::u16string(e->name) : std::u16string();
}

std::int32_t HostControlDatatype(std::int32_t id) {
  const auto* e = Entry(id);
  return e ? e->datatype : -1;
}

// -1 can mean a row without a code or an id outside the table; HostControlName is empty only for
// the latter.
std::int32_t HostControlAutomation(std::int32_t id) {
  const auto* e = Entry(id);
  return e ? e->automation : -1;
}

// The automation code cannot replace this test: these five have none, but neither has kHcProgram.
bool IsContainerSettingHostControl(std::int32_t id) {
  return id == kHcVoiceAllocationMode || id == kHcPolyphony || id == kHcReserveVoices ||
         id == kHcOversamplingRate || id == kHcOversamplingFilter;
}

}  // namespace quillon
