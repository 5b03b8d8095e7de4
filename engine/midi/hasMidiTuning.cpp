/*
 * Keeps a table of 128 key pitches, decodes retuning messages into it and reads pitches back. The
 * byte at index 4 of a message selects a layout, which tells where the entries start, whether they
 * carry their own key and whether a change is announced. The entry count is bounded by the bytes
 * present before any entry is read.
 */
#include "engine/midi/hasMidiTuning.h"

#include <algorithm>
#include <optional>

namespace quillon {
namespace {

constexpr std::size_t kSubIdAt = 4;
constexpr std::int32_t kLeaveUnchanged = 0x1FFFFF;  // 7F 7F 7F

// Where the entries of each understood message kind lie.
struct TuningLayout {
  std::uint8_t subId;
  std::optional<std::size_t> countAt;  // the byte holding the entry count; none: 128 entries
  std::size_t firstEntry;
  bool keyed;   // each entry is led by its key byte
  bool notify;  // OnTuningChanged is called
};

constexpr TuningLayout kLayouts[] = {
    {1, std::nullopt, 22, false, true},
    {2, 6, 7, true, true},
    {4, std::nullopt, 23, false, true},
    {7, 7, 8, true, false},
};

const TuningLayout* findLayout(std::uint8_t subId) {
  for (const auto& layout : kLayouts)
    if (layout.subId == subId) return &layout;
  return nullptr;
}

}  // namespace

hasMidiTuning::hasMidiTuning() {
  for (std::int32_t key = 0; key < kKeyCount; ++key) tuning[key] = key * kSemitone;
}

void hasMidiTuning::ApplyTuningSysex(std::int64_t time, std::span<const std::uint8_t> message) {
  if (message.size() <= kSubIdAt) return;
  const TuningLayout* layout = findLayout(message[kSubIdAt]);
  if (!layout) return;

  std::size_t count = kKeyCount;
  // A message too short to hold its count byte counts as having no entries.
  if (layout->countAt) count = *layout->countAt < message.size() ? message[*layout->countAt] : 0;
  const std::size_t entrySize = layout->keyed ? 4 : 3;
  // The size test keeps the unsigned subtraction from wrapping, and the division drops a partial
  // entry: 16 bytes under sub-ID 2 give (16 - 7) / 4 = 2.
  const std::size_t fitting =
      message.size() > layout->firstEntry ? (message.size() - layout->firstEntry) / entrySize : 0;
  count = std::min(count, fitting);

  for (std::size_t e = 0; e < count; ++e) {
    const std::uint8_t* entry = message.data() + layout->firstEntry + e * entrySize;
    const std::size_t key = layout->keyed ? *entry++ : e;
    const std::uint8_t xx = entry[0], yy = entry[1], zz = entry[2];
    if (key >= static_cast<std::size_t>(kKeyCount) || ((xx | yy | zz) & 0x80)) continue;
    // 3C 40 00 gives 60 * 16384 + 64 * 128 = 991232, which is 60.5 semitones.
    const std::int32_t value = (xx << 14) + (yy << 7) + zz;
    if (value == kLeaveUnchanged || value == tuning[key]) continue;
    // Stored before the callback, so an override that reads the table sees the new pitch.
    tuning[key] = value;
    if (layout->notify) OnTuningChanged(time, static_cast<std::int32_t>(key), value);
  }
}

float hasMidiTuning::GetTuning(std::int32_t key) const {
  return static_cast<float>(GetTuningRaw(key)) * (1.0f / kSemitone);
}

std::int32_t hasMidiTuning::GetTuningRaw(std::int32_t key) const {
  return tuning[std::clamp(key, 0, kKeyCount - 1)];
}

}  // namespace quillon
