#pragma once
// The part of a SoundFont-playing DSP module that plays one zone: it holds the module's hold of
// the shared bank (SoundFontLink.h), turns (channel, key, velocity) into the zone and the sample
// positions its generators select, steps a 24-bit phase through the sample with the zone's loop,
// and reads the samples through the shared 8-tap windowed-sinc table.
//
// Positions are sample indices of the bank's "smpl" data, clamped to the data; a loop whose end
// does not lie after its start (inside the sample's end) does not loop; reads near either edge
// of the data see zeros beyond it. A constant sample value v reads as v x 2^-17.
//
// Threads: Hold and LetGo on the GUI thread (engine stopped) or the audio thread (file change);
// the rest on the audio thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/module/PinDescription.h"
#include "engine/soundfont/SoundFontBank.h"
#include "engine/soundfont/SoundFontLink.h"

namespace quillon {

// The flags of a SoundFont module's file-name pin: a private GUI parameter that ignores program
// changes.
inline constexpr PinFlags kSoundFontFileParameter = PinFlag::ignorePatchChange | PinFlag::filename |
                                                    PinFlag::isPrivate | PinFlag::gui |
                                                    PinFlag::parameter | PinFlag::parameterPrivate;

// The notes of a SoundFont module's bank or patch choice pin (`what`: "bank", "patch").
std::u16string SoundFontChoiceNotes(std::u16string_view what);

class ug_soundfont_user {
 public:
  static constexpr std::uint32_t kPhaseOne = 1u << 24;
  static constexpr std::uint32_t kPhaseMask = kPhaseOne - 1;
  // Steps stay below 2^31, so phase + step never wraps.
  static constexpr std::uint32_t kMaxStep = 0x7FFFFFFF;

  enum class Resolved { none, rom, playable };

  virtual ~ug_soundfont_user();

  // The link's current bank replaces the held one (null link or no bank: none). Channel 10 of a
  // newly held bank plays bank 128.
  void HoldCurrentBank(SoundFontLink* link);
  void LetGo();
  SoundFontBank* Bank() const { return hold_ ? hold_->bank.get() : nullptr; }

  // Finds the zone and sets the positions; `none` leaves no zone, `rom` keeps the positions.
  Resolved ResolveZoneSample(std::int32_t channel, std::int32_t key, std::int32_t velocity);
  void ClearZone() { hasZone_ = false; }
  bool HasZone() const { return hasZone_; }
  bool IsStereo() const { return hasSecondary_; }
  const SoundFontBank::Zone& ZoneData() const { return zone_; }
  const SoundFontBank::SampleHeader& PrimaryHeader() const { return primary_; }
  std::int32_t LoopMode() const { return loopMode_; }

  // A note starts at `step` (clamped to kMaxStep): the first Advance reads the start sample.
  void StartNote(std::uint32_t step) {
    step_ = step > kMaxStep ? kMaxStep : step;
    phase_ = 0u - step_;
  }
  void SetStep(std::uint32_t step) { step_ = step > kMaxStep ? kMaxStep : step; }
  std::uint32_t Step() const { return step_; }

  // One output sample's advance; false once the note has run past its end.
  bool Advance(bool gateHigh) {
    phase_ += step_;
    if (phase_ <= kPhaseMask) return true;
    position_ += phase_ >> 24;
    phase_ &= kPhaseMask;
    if (position_ < limit_) return true;
    if (loopMode_ == 1 || loopMode_ == 2 || (loopMode_ == 3 && gateHigh)) {
      position_ = loopStart_ + (position_ - loopEnd_) % (loopEnd_ - loopStart_);
      return true;
    }
    limit_ = end_;
    return position_ < end_;
  }
  float ReadPrimary() const { return ReadInterpolated(position_, phase_); }
  float ReadSecondary() const { return ReadInterpolated(position_ + secondaryOffset_, phase_); }

  // The value at `at` + phase / 2^24 samples.
  float ReadInterpolated(std::int64_t at, std::uint32_t phase) const;
  std::int64_t Position() const { return position_; }

 protected:
  void SetInterpolationTable(const float* table) { sinc_ = table; }

 private:
  SoundFontLink::Hold* hold_ = nullptr;
  std::span<const std::int16_t> samples_;
  const float* sinc_ = nullptr;
  bool hasZone_ = false;
  bool hasSecondary_ = false;
  SoundFontBank::Zone zone_{};
  SoundFontBank::SampleHeader primary_{};
  std::int32_t loopMode_ = 0;
  std::uint32_t step_ = 0;
  std::uint32_t phase_ = 0;
  std::int64_t position_ = 0;
  std::int64_t loopStart_ = 0, loopEnd_ = 0, end_ = 0, limit_ = 0;
  std::int64_t secondaryOffset_ = 0;
};

}  // namespace quillon
