/*
 * Holds the shared bank for one voice, finds the zone and sample of a note and reads that sample
 * between its points. HoldCurrentBank comes first; ResolveZoneSample then sets the positions that
 * Advance steps and ReadInterpolated reads. Both halves of a stereo pair share one position and
 * phase, the secondary lying at a fixed offset.
 */
#include "modules/samples/soundfont/ug_soundfont_user.h"

#include <algorithm>
#include <optional>

#include "engine/midi/MidiStatus.h"

namespace quillon {
namespace {

constexpr std::int32_t kTaps = 8;
constexpr std::int32_t kDrumBank = 128;

// A fine generator plus its coarse one in units of 32768 samples.
std::int64_t Offset(const SoundFontBank::Zone& zone, std::int32_t fine, std::int32_t coarse) {
  // Taken in 64 bits so that the product cannot overflow: fine 100 and coarse 2 give 65636.
  return SoundFontBank::GetGenerator(zone, fine) +
         std::int64_t{SoundFontBank::GetGenerator(zone, coarse)} * 32768;
}

}  // namespace

std::u16string SoundFontChoiceNotes(std::u16string_view what) {
  const std::u16string w(what);
  return u"Provides external choice of " + w + u". NOTE: Changing " + w +
         u" via external control only works while audio engine is running";
}

ug_soundfont_user::~ug_soundfont_user() { LetGo(); }

void ug_soundfont_user::HoldCurrentBank(SoundFontLink* link) {
  LetGo();
  hold_ = link ? link->Acquire() : nullptr;
  if (!hold_) return;
  samples_ = hold_->bank->Samples();
  hold_->bank->SetChannelBank(midi::kDrumChannel, kDrumBank);
}

// The view of the samples and the zone go with the hold, as samples_ points into the bank that the
// hold keeps.
void ug_soundfont_user::LetGo() {
  SoundFontLink::Release(hold_);
  hold_ = nullptr;
  samples_ = {};
  hasZone_ = false;
}

ug_soundfont_user::Resolved ug_soundfont_user::ResolveZoneSample(std::int32_t channel,
                                                                 std::int32_t key,
                                                                 std::int32_t velocity) {
  hasZone_ = false;
  const SoundFontBank* bank = Bank();
  const std::optional<SoundFontBank::Zone> zone =
      bank ? bank->FindZone(channel, key, velocity) : std::nullopt;
  const SoundFontBank::SampleHeader* header =
      zone ? bank->GetSampleHeader(static_cast<std::uint16_t>(
                 SoundFontBank::GetGenerator(*zone, SoundFontBank::kSampleId)))
           : nullptr;
  if (!header) return Resolved::none;
  zone_ = *zone;
  hasZone_ = true;
  primary_ = *header;
  if (header->type & SoundFontBank::kRomSample) return Resolved::rom;
  const SoundFontBank::SampleHeader* secondary = nullptr;
  if (!(header->type & SoundFontBank::kMono)) {
    // Whichever half the zone names, the right one ends up as the primary. A link that finds no
    // header leaves the sample to play as mono.
    secondary = bank->GetSampleHeader(header->link);
    if (secondary && (header->type & SoundFontBank::kLeft)) {
      primary_ = *secondary;
      secondary = header;
    }
  }
  const std::int64_t size = static_cast<std::int64_t>(samples_.size());
  auto inData = [size](std::int64_t at) { return std::clamp<std::int64_t>(at, 0, size); };
  using G = SoundFontBank::Generator;
  position_ = inData(primary_.start + Offset(zone_, G::kStartOffset, G::kStartCoarse));
  end_ = inData(primary_.end + Offset(zone_, G::kEndOffset, G::kEndCoarse));
  loopStart_ = inData(primary_.loopStart + Offset(zone_, G::kLoopStartOffset, G::kLoopStartCoarse));
  loopEnd_ = inData(primary_.loopEnd + Offset(zone_, G::kLoopEndOffset, G::kLoopEndCoarse));
  hasSecondary_ = secondary != nullptr;
  // A left half at 1000 and a right one at 5000 give -4000, so position 5010 reads the left at
  // 1010.
  secondaryOffset_ = hasSecondary_ ? std::int64_t{secondary->start} - primary_.start : 0;
  loopMode_ = SoundFontBank::GetGenerator(zone_, G::kSampleModes) & 3;
  if (!(loopMode_ & 1)) loopEnd_ = end_;
  // The loop must lie inside the sample and be one sample long at least (it is a divisor).
  loopEnd_ = std::min(loopEnd_, end_);
  if (loopEnd_ <= loopStart_) {
    // Mode 0 keeps Advance from its modulo by the loop length, which would be zero or negative
    // here.
    loopMode_ = 0;
    loopEnd_ = end_;
  }
  limit_ = std::min(loopEnd_, end_);
  phase_ = 0;
  return Resolved::playable;
}

// The top 5 of the phase's 24 bits pick a table row and the low 19 blend it with the next:
// 0x840000 lies halfway between rows 16 and 17. The taps cover at - 3 to at + 4.
float ug_soundfont_user::ReadInterpolated(std::int64_t at, std::uint32_t phase) const {
  const float* rowA = sinc_ + (phase >> 19) * kTaps;
  const float* rowB = rowA + kTaps;
  const std::int64_t first = at - 3;
  float a = 0.0f, b = 0.0f;
  // With all eight taps inside the data, the check on each tap can be skipped.
  if (first >= 0 && first + kTaps <= static_cast<std::int64_t>(samples_.size())) {
    const std::int16_t* s = samples_.data() + first;
    for (std::int32_t t = 0; t < kTaps; ++t) {
      a += s[t] * rowA[t];
      b += s[t] * rowB[t];
    }
  } else {
    for (std::int32_t t = 0; t < kTaps; ++t) {
      const std::int64_t k = first + t;
      const float s = k >= 0 && k < static_cast<std::int64_t>(samples_.size()) ? samples_[k] : 0.0f;
      a += s * rowA[t];
      b += s * rowB[t];
    }
  }
  const long double blend = phase & 0x7FFFF;
  // The blend weights sum to 2^19, which 2^-19 of the factor undoes; the other 2^-17 scales the
  // 16-bit sample.
  return static_cast<float>(((0x80000 - blend) * a + blend * b) * 0x1p-36L);
}

}  // namespace quillon
