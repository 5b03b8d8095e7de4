/*
 * Fixes the binary form of the data that plug-in and host exchange through raw pointers. The
 * static_asserts pin sizes and offsets, so an edit that moves a checked field fails to compile
 * instead of misreading the other side's memory. VstEvents and VstSpeakerArrangement can outgrow
 * their declared arrays: the byte-size helpers say how much to allocate, and eventAt and speakerAt
 * reach the elements beyond the declaration. Enum values are part of the same contract and must
 * not be renumbered.
 */
#pragma once
// The records that travel through the VST 2 dispatcher and host callback, with their flags,
// constants and text-buffer limits. Layout: Linux x86-64, natural alignment.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quillon::vst2 {

// Text-buffer limits of the interface, terminating zero included.
inline constexpr std::size_t kVstMaxParamStrLen = 8;
// Leaves 23 bytes of text before the zero.
inline constexpr std::size_t kVstMaxProgNameLen = 24;
inline constexpr std::size_t kVstMaxEffectNameLen = 32;
// The dispatcher cuts vendor and product texts to kVendorTextCapacity, 32 bytes, rather than to
// this limit.
inline constexpr std::size_t kVstMaxVendorStrLen = 64;
inline constexpr std::size_t kVstMaxProductStrLen = 64;
inline constexpr std::size_t kVstMaxLabelLen = 64;
inline constexpr std::size_t kVstMaxShortLabelLen = 8;

// Vertical comes before horizontal: {0, 0, 300, 400} is 300 high and 400 wide.
struct ERect {
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};
static_assert(sizeof(ERect) == 8 && offsetof(ERect, left) == 2 && offsetof(ERect, bottom) == 4 &&
              offsetof(ERect, right) == 6);

// Bits to be combined, both as the filter of a time request and in VstTimeInfo::flags: 512 | 1024
// = 1536 asks for ppqPos and tempo. A reader should check the matching valid bit before using such
// a field.
enum VstTimeInfoFlags : std::int32_t {
  kVstTransportChanged = 1,
  kVstTransportPlaying = 2,
  kVstTransportCycleActive = 4,
  kVstTransportRecording = 8,
  kVstAutomationWriting = 64,
  kVstAutomationReading = 128,
  kVstNanosValid = 256,
  kVstPpqPosValid = 512,
  kVstTempoValid = 1024,
  kVstBarsValid = 2048,
  kVstCyclePosValid = 4096,
  kVstTimeSigValid = 8192,
  kVstSmpteValid = 16384,
  kVstClockValid = 32768,
};

struct VstTimeInfo {
  double samplePos = 0;
  double sampleRate = 0;
  double nanoSeconds = 0;
  double ppqPos = 0;
  double tempo = 0;
  double barStartPos = 0;
  double cycleStartPos = 0;
  double cycleEndPos = 0;
  std::int32_t timeSigNumerator = 0;
  std::int32_t timeSigDenominator = 0;
  std::int32_t smpteOffset = 0;
  std::int32_t smpteFrameRate = 0;
  std::int32_t samplesToNextClock = 0;
  std::int32_t flags = 0;
};
static_assert(offsetof(VstTimeInfo, sampleRate) == 8 && offsetof(VstTimeInfo, ppqPos) == 24 &&
              offsetof(VstTimeInfo, tempo) == 32 && offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64 &&
              offsetof(VstTimeInfo, smpteFrameRate) == 76 && offsetof(VstTimeInfo, flags) == 84);
// Eight doubles and six 32-bit integers, 64 + 24 bytes, leave no padding.
static_assert(sizeof(VstTimeInfo) == 88);

enum VstEventTypes : std::int32_t {
  kVstMidiType = 1,
  kVstSysExType = 6,
};

enum VstMidiEventFlags : std::int32_t {
  kVstMidiEventIsRealtime = 1,
};

// The common view of an event. `type` tells which record the pointer really refers to, and the
// first four fields are the same in each, so they can be read before casting.
struct VstEvent {
  std::int32_t type;
  std::int32_t byteSize;
  // Offset of the event in samples from the start of the block.
  std::int32_t deltaFrames;
  std::int32_t flags;
  char data[16];
};
static_assert(offsetof(VstEvent, deltaFrames) == 8 && offsetof(VstEvent, data) == 16);
static_assert(sizeof(VstEvent) == 32);

struct VstMidiEvent {
  std::int32_t type;  // kVstMidiType
  std::int32_t byteSize;
  std::int32_t deltaFrames;
  std::int32_t flags;
  std::int32_t noteLength;
  std::int32_t noteOffset;
  char midiData[4];  // status, data1, data2, 0
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};
static_assert(offsetof(VstMidiEvent, noteLength) == 16 &&
              offsetof(VstMidiEvent, noteOffset) == 20 && offsetof(VstMidiEvent, midiData) == 24 &&
              offsetof(VstMidiEvent, detune) == 28 && offsetof(VstMidiEvent, reserved2) == 31);
static_assert(sizeof(VstMidiEvent) == 32);

// Larger than VstEvent: copying only sizeof(VstEvent), 32 bytes, would lose sysexDump, which
// starts at offset 32.
struct VstMidiSysexEvent {
  std::int32_t type;  // kVstSysExType
  std::int32_t byteSize;
  std::int32_t deltaFrames;
  std::int32_t flags;
  std::int32_t dumpBytes;
  // Alignment to 8 puts four bytes of padding before this field, moving it from 20 to 24.
  std::intptr_t resvd1;
  // The bytes lie outside the record, so a copied record still points at the same dump, which must
  // outlive it.
  char* sysexDump;
  std::intptr_t resvd2;
};
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16 &&
              offsetof(VstMidiSysexEvent, resvd1) == 24 &&
              offsetof(VstMidiSysexEvent, sysexDump) == 32 &&
              offsetof(VstMidiSysexEvent, resvd2) == 40);
static_assert(sizeof(VstMidiSysexEvent) == 48);

// Declared with two event pointers; allocated longer for more (vstEventsByteSize).
struct VstEvents {
  std::int32_t numEvents;
  std::intptr_t reserved;
  VstEvent* events[2];
};
static_assert(offsetof(VstEvents, reserved) == 8 && offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstEvents) == 32);

// Bytes to allocate for a VstEvents record holding `count` event pointers.
constexpr std::size_t vstEventsByteSize(std::size_t count) {
  // One or two events need 16 + 2 * 8 = 32 bytes, the declared size; five need 16 + 5 * 8 = 56.
  return offsetof(VstEvents, events) + std::max<std::size_t>(count, 2) * sizeof(VstEvent*);
}

// Event pointer `i` of a record allocated longer than its declaration (reached from the record's
// address, not through the two-element array, whose bound the record outgrows).
inline VstEvent*& eventAt(VstEvents& events, std::size_t i) {
  auto* const first =
      reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(&events) + offsetof(VstEvents, events));
  // Nothing checks `i`; it must lie below the count the record was allocated for. The reference
  // lets callers store a pointer as well as read it.
  return first[i];
}

// Bits that combine: an active stereo pin has flags 3.
enum VstPinPropertiesFlags : std::int32_t {
  kVstPinIsActive = 1,
  kVstPinIsStereo = 2,
  kVstPinUseSpeaker = 4,
};

// The two label limits are also array sizes here, so changing either constant shifts the fields
// behind it and trips the asserts below.
struct VstPinProperties {
  char label[kVstMaxLabelLen];
  std::int32_t flags;
  std::int32_t arrangementType;
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};
static_assert(offsetof(VstPinProperties, flags) == 64 &&
              offsetof(VstPinProperties, arrangementType) == 68 &&
              offsetof(VstPinProperties, shortLabel) == 72 &&
              offsetof(VstPinProperties, future) == 80);
static_assert(sizeof(VstPinProperties) == 128);

struct VstSpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[64];
  std::int32_t type;
  char future[28];
};
static_assert(offsetof(VstSpeakerProperties, name) == 16 &&
              offsetof(VstSpeakerProperties, type) == 80 &&
              offsetof(VstSpeakerProperties, future) == 84);
static_assert(sizeof(VstSpeakerProperties) == 112);

// Identifiers, not channel counts: kSpeakerArr51 is 15. The number of speakers stands separately
// in numChannels.
enum VstSpeakerArrangementType : std::int32_t {
  kSpeakerArrUserDefined = -2,
  kSpeakerArrEmpty = -1,
  kSpeakerArrMono = 0,
  kSpeakerArrStereo = 1,
  kSpeakerArr30Music = 7,
  kSpeakerArr31Music = 9,
  kSpeakerArr41Music = 13,
  kSpeakerArr51 = 15,
  kSpeakerArr61Music = 19,
  kSpeakerArr71Cine = 22,
  kSpeakerArr81Music = 27,
  kSpeakerArr102 = 28,
};

// Declared with eight speakers; allocated longer for more channels.
struct VstSpeakerArrangement {
  // A plain integer rather than the enum, so values not listed above can be carried and copied
  // too.
  std::int32_t type;
  std::int32_t numChannels;
  VstSpeakerProperties speakers[8];
};
static_assert(offsetof(VstSpeakerArrangement, numChannels) == 4 &&
              offsetof(VstSpeakerArrangement, speakers) == 8);
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * 112);

// Bytes to allocate for an arrangement of `channels` speakers (never less than the declaration).
constexpr std::size_t speakerArrangementByteSize(std::size_t channels) {
  // Two channels still take 8 + 8 * 112 = 904 bytes, ten take 8 + 10 * 112 = 1128. The parameter
  // is unsigned, so callers must reject negative counts first.
  return offsetof(VstSpeakerArrangement, speakers) +
         std::max<std::size_t>(channels, 8) * sizeof(VstSpeakerProperties);
}

// Speaker `i` of an arrangement allocated longer than its declaration.
inline VstSpeakerProperties& speakerAt(VstSpeakerArrangement& arrangement, std::size_t i) {
  // Starts from the record's address for the same reason as eventAt, and likewise leaves the bound
  // of `i` to the caller.
  auto* const first = reinterpret_cast<VstSpeakerProperties*>(
      reinterpret_cast<char*>(&arrangement) + offsetof(VstSpeakerArrangement, speakers));
  return first[i];
}

enum VstPlugCategory : std::int32_t {
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
  kPlugCategAnalysis = 3,
  kPlugCategMastering = 4,
  kPlugCategSpacializer = 5,
  kPlugCategRoomFx = 6,
  kPlugSurroundFx = 7,
  kPlugCategRestoration = 8,
  kPlugCategOfflineProcess = 9,
  kPlugCategShell = 10,
  kPlugCategGenerator = 11,
};

}  // namespace quillon::vst2
