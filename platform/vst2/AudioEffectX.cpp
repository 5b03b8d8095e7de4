/*
 * Turns host opcodes into virtual calls on AudioEffectX. The dispatcher looks the opcode up in a
 * table built at compile time; the handler found there checks and unpacks the raw arguments, calls
 * the virtual method with typed ones and converts its answer to an integer. Opcodes without an
 * entry go on to AudioEffect::dispatcher. The remaining methods go the other way, through
 * callHost, or manage speaker arrangements on the C heap.
 */
#include "platform/vst2/AudioEffectX.h"

#include "platform/vst2/DispatchTable.h"
#include "platform/vst2/HostText.h"
#include "platform/vst2/Opcodes.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace quillon::vst2 {
namespace {

using Args = DispatchArgs;

std::intptr_t answer(bool state) { return state ? 1 : 0; }

// Fills only the fields the interface defines; the host's `future` bytes stay as they were.
template <bool (AudioEffectX::*Get)(std::int32_t, PinProperties&)>
std::intptr_t pinProperties(AudioEffectX& effect, const Args& args) {
  if (args.ptr == nullptr) return 0;
  PinProperties given;
  // The host's record is written even when the getter answers false; an untouched `given` then
  // yields empty labels and zero flags.
  const bool found = (effect.*Get)(args.index, given);
  auto* properties = static_cast<VstPinProperties*>(args.ptr);
  copyHostText(properties->label, given.label, kPinLabelCapacity);
  copyHostText(properties->shortLabel, given.shortLabel, kPinShortLabelCapacity);
  properties->flags = given.flags;
  properties->arrangementType = given.arrangementType;
  return answer(found);
}

// Calling through a pointer to a virtual member still reaches the plug-in's override, so the
// entries can name the AudioEffectX member.
template <bool (AudioEffectX::*Get)(std::string&)>
std::intptr_t hostString(AudioEffectX& effect, const Args& args, std::size_t capacity) {
  return writeHostText(args.ptr, capacity, [&](std::string& text) { return (effect.*Get)(text); });
}

std::intptr_t getProgramNameIndexed(AudioEffectX& effect, const Args& args) {
  // The category arrives in a pointer-sized integer. Without this check the cast below would fold
  // large values onto valid ones: 4294967296 would become category 0.
  if (args.value < std::numeric_limits<std::int32_t>::min() ||
      args.value > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return writeHostText(args.ptr, kProgramNameCapacity, [&](std::string& text) {
    return effect.getProgramNameIndexed(static_cast<std::int32_t>(args.value), args.index, text);
  });
}

std::intptr_t setSpeakerArrangement(AudioEffectX& effect, const Args& args) {
  auto* input = reinterpret_cast<VstSpeakerArrangement*>(args.value);
  auto* output = static_cast<VstSpeakerArrangement*>(args.ptr);
  if (input == nullptr || output == nullptr) return 0;
  return answer(effect.setSpeakerArrangement(input, output));
}

std::intptr_t getSpeakerArrangement(AudioEffectX& effect, const Args& args) {
  auto** input = reinterpret_cast<VstSpeakerArrangement**>(args.value);
  auto** output = static_cast<VstSpeakerArrangement**>(args.ptr);
  if (input == nullptr || output == nullptr) return 0;
  *input = nullptr;
  *output = nullptr;
  // A getter that answers false without storing anything, as the default does, leaves the host
  // with two null pointers.
  return answer(effect.getSpeakerArrangement(input, output));
}

std::intptr_t canDo(AudioEffectX& effect, const Args& args) {
  if (args.ptr == nullptr) return 0;
  // Left uninitialised because readHostText terminates it in every case. The copy dies with this
  // call, so canDo must not keep the pointer.
  std::array<char, kTextScratchSize> scratch;
  return effect.canDo(readHostText(args.ptr, scratch));
}

// Order is free, since makeDispatchTable files each handler under its opcode; of two entries for
// one opcode the later would win. Lambdas whose method returns an int32_t or an enum spell out
// std::intptr_t, because a handler pointer needs that exact return type.
constexpr DispatchEntry<AudioEffectX> kExtendedEntries[] = {
    {effProcessEvents,
     [](AudioEffectX& e, const Args& a) -> std::intptr_t {
       return a.ptr != nullptr ? e.processEvents(static_cast<VstEvents*>(a.ptr)) : 0;
     }},
    {effCanBeAutomated,
     [](AudioEffectX& e, const Args& a) { return answer(e.canParameterBeAutomated(a.index)); }},
    {effGetProgramNameIndexed, getProgramNameIndexed},
    {effCopyProgram, [](AudioEffectX& e, const Args& a) { return answer(e.copyProgram(a.index)); }},
    {effGetInputProperties, pinProperties<&AudioEffectX::getInputProperties>},
    {effGetOutputProperties, pinProperties<&AudioEffectX::getOutputProperties>},
    {effGetPlugCategory,
     [](AudioEffectX& e, const Args&) -> std::intptr_t { return e.getPlugCategory(); }},
    {effSetSpeakerArrangement, setSpeakerArrangement},
    {effGetEffectName,
     [](AudioEffectX& e, const Args& a) {
       return hostString<&AudioEffectX::getEffectName>(e, a, kEffectNameCapacity);
     }},
    {effGetVendorString,
     [](AudioEffectX& e, const Args& a) {
       return hostString<&AudioEffectX::getVendorString>(e, a, kVendorTextCapacity);
     }},
    {effGetProductString,
     [](AudioEffectX& e, const Args& a) {
       return hostString<&AudioEffectX::getProductString>(e, a, kVendorTextCapacity);
     }},
    {effGetVendorVersion,
     [](AudioEffectX& e, const Args&) -> std::intptr_t { return e.getVendorVersion(); }},
    {effCanDo, canDo},
    {effIdle, [](AudioEffectX& e, const Args&) -> std::intptr_t { return e.fxIdle(); }},
    {effGetVstVersion,
     [](AudioEffectX& e, const Args&) -> std::intptr_t { return e.getVstVersion(); }},
    {effBeginSetProgram, [](AudioEffectX& e, const Args&) { return answer(e.beginSetProgram()); }},
    {effEndSetProgram, [](AudioEffectX& e, const Args&) { return answer(e.endSetProgram()); }},
    {effGetSpeakerArrangement, getSpeakerArrangement},
};

// Opcodes without an entry stay null. An opcode outside the table would stop compilation, as the
// index is evaluated in a constant expression.
constexpr auto kExtendedTable = makeDispatchTable(kExtendedEntries);

}  // namespace

std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float opt) {
  const DispatchHandler<AudioEffectX> handler = findHandler(kExtendedTable, opcode);
  // Only a missing handler leads to the base class; a handler that answers 0 is final.
  if (handler == nullptr) return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  return handler(*this, Args{index, value, ptr, opt});
}

// Follows the flag that isSynth sets, so a plug-in needs an override only for another category.
VstPlugCategory AudioEffectX::getPlugCategory() {
  return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

void AudioEffectX::wantEvents(std::int32_t filter) { callHost(audioMasterWantMidi, 0, filter); }

VstTimeInfo* AudioEffectX::getTimeInfo(std::int32_t filter) {
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
  // Only an answer of exactly 1 counts as success, unlike the calls below, which accept any
  // nonzero value.
  return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

bool AudioEffectX::needIdle() { return callHost(audioMasterNeedIdle) != 0; }

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, std::int32_t channels) {
  if (arrangement == nullptr) return false;
  // `*arrangement` must therefore be null or a C heap block on entry, never an uninitialised
  // pointer. Freeing before the count check is what leaves it null on every failure.
  deallocateArrangement(arrangement);
  // Converted to std::size_t, a negative count would become huge and the byte size computed from
  // it would wrap.
  if (channels < 0) return false;
  // calloc: the record is variable-length, and every speaker starts zeroed.
  auto* fresh =
      static_cast<VstSpeakerArrangement*>(std::calloc(1, speakerArrangementByteSize(channels)));
  if (fresh == nullptr) return false;
  fresh->numChannels = channels;
  *arrangement = fresh;
  return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
  if (arrangement == nullptr) return false;
  // free ignores null, so releasing an already released arrangement does nothing and still answers
  // true.
  std::free(*arrangement);
  *arrangement = nullptr;
  return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from) {
  if (to == nullptr || from == nullptr) return false;
  // Without this shortcut allocateArrangement would free the very record about to be copied.
  if (*to == from) return true;
  if (!allocateArrangement(to, from->numChannels)) return false;
  (*to)->type = from->type;
  // The count is not negative here, or the allocation would have failed. Ten channels copy 1120
  // bytes, running past the declared array on both sides, so `from` must really hold that many;
  // with two channels the other six speakers stay zero.
  std::memcpy(&speakerAt(**to, 0), from->speakers,
              sizeof(VstSpeakerProperties) * from->numChannels);
  return true;
}

}  // namespace quillon::vst2
