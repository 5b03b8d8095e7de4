#pragma once
// Per-key tuning table: equal temperament until a MIDI Tuning Standard message retunes keys.
// The first base of the voice list and of the patch automator. Audio thread only once running;
// nothing here allocates.

#include <array>
#include <cstdint>
#include <span>

namespace quillon {

class hasMidiTuning {
 public:
  static constexpr std::int32_t kKeyCount = 128;
  // One semitone in table units (the fraction has 14 bits).
  static constexpr std::int32_t kSemitone = 1 << 14;

  hasMidiTuning();
  virtual ~hasMidiTuning() = default;

  // Called for each key a tuning message changes (not for sub-ID 7, bank-select single-note).
  virtual void OnTuningChanged(std::int64_t time, std::int32_t key, std::int32_t tuning) {}

  // Applies a MIDI Tuning Standard message (F0, 7E or 7F, device, 08, sub-ID, ...). Sub-IDs 1
  // and 4 (bulk and key-based dumps), 2 and 7 (single-note changes) are understood; others change
  // nothing. Entries past the end of the message, keys above 127 and entries with a byte of 0x80
  // or more are skipped; 7F 7F 7F and unchanged values are skipped too.
  void ApplyTuningSysex(std::int64_t time, std::span<const std::uint8_t> message);

  // The key's pitch in semitones; keys outside 0..127 read the nearest end of the table.
  float GetTuning(std::int32_t key) const;
  // The key's pitch in 1/16384 semitone.
  std::int32_t GetTuningRaw(std::int32_t key) const;

 protected:
  std::array<std::int32_t, kKeyCount> tuning;
};

}  // namespace quillon
