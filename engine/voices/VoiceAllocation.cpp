// Starting notes: the choice of a voice (free, round robin, stealing by score, overlap, mono),
// pending notes and the mono priority check. Audio thread.
#include <algorithm>
#include <array>

#include "engine/master/IQnAudioMaster.h"
#include "engine/events/TimedEvent.h"
#include "engine/voices/IVoiceListener.h"
#include "engine/voices/VoiceList.h"

namespace quillon {
namespace {

std::int32_t LowByte(std::int32_t mode) { return mode & 0xFF; }
bool IsMono(std::int32_t mode) { return LowByte(mode) >= kMonoLegato; }

// A MIDI velocity (0 to 127) as the voice's fraction of full velocity.
constexpr float kVelocityScale = 1.0f / 128.0f;

}  // namespace

void VoiceList::Best::Offer(Voice* v, double s) {
  if (s > score) {
    score = s;
    voice = v;
  }
}

void VoiceList::PushHistory(std::int32_t key) {
  historyIndex_ = (historyIndex_ + 1) % kHistorySize;
  noteHistory_[static_cast<std::size_t>(historyIndex_)] = static_cast<std::int8_t>(key);
}

Voice* VoiceList::NoteOn(std::int64_t time, std::int32_t key, std::int32_t velocity,
                         std::int32_t mode, std::int32_t voiceIndex) {
  return StartNote(time, time, key, velocity, mode, voiceIndex);
}

Voice* VoiceList::StartNote(std::int64_t time, std::int64_t struck, std::int32_t key,
                            std::int32_t velocity, std::int32_t mode, std::int32_t voiceIndex) {
  if (!IsKey(key)) return nullptr;
  const auto k = static_cast<std::size_t>(key);
  const auto vel = static_cast<std::uint8_t>(std::clamp(velocity, 0, 127));
  const bool mono = IsMono(mode);
  const std::int32_t priority = mode >> 8;
  const bool retrigger = LowByte(mode) != kMonoLegato || lastKey_ == -1;

  lastKey_ = key;
  keyVelocity_[k] = vel;
  keyDown_[k] = 1;
  PushHistory(key);

  if (mono && priority == kPriorityLow &&
      std::any_of(keyDown_.begin(), keyDown_.begin() + key, [](std::uint8_t d) { return d; }))
    return voices_.front().get();
  if (mono && priority == kPriorityHigh &&
      std::any_of(keyDown_.begin() + key + 1, keyDown_.end(), [](std::uint8_t d) { return d; }))
    return voices_.front().get();

  Voice* voice =
      voiceIndex >= 0
          ? voices_[static_cast<std::size_t>(std::min(voiceIndex, GetVoiceCount() - 1))].get()
          : Allocate(time, struck, key, mode);
  if (!voice) {
    pendingVelocity_[k] = vel;
    pendingStruck_[k] = struck;
    pendingMode_ = mode;
    return nullptr;
  }
  // A voice that starts from rest tells its Active pins afresh: they may still hold the value
  // sent when the graph opened. A voice reused while it sounds (released by all notes off) is
  // made active again too.
  if (voice->state != Voice::kActive || voice->releaseTime == 0)
    voice->activeValue = kUnknownActive;
  voice->NoteOn(time, key);
  if (listener_) listener_->SendVoiceParameters(time, key, retrigger);
  SetVoiceControls(time, *voice, 1.0f, 1.0f, key);
  pendingVelocity_[k] = 0;
  voice->PostToNoteSource(time, kEventNoteOn, GetTuningRaw(key), key, vel);
  return voice;
}

Voice* VoiceList::AllocateVoice(std::int64_t time, std::int32_t key, std::int32_t mode) {
  return Allocate(time, time, key, mode);
}

Voice* VoiceList::Allocate(std::int64_t time, std::int64_t struck, std::int32_t key,
                           std::int32_t mode) {
  Voice* voice = nullptr;
  if (IsMono(mode)) {
    voice = voices_.front().get();
  } else {
    VoiceScan scan = ScanVoices(time, struck, key, LowByte(mode));
    voice = StealFor(time, key, scan);
  }
  if (voice) voice->velocity = keyVelocity_[static_cast<std::size_t>(key)] * kVelocityScale;
  return voice;
}

// The free voice to play the note (round robin first), the voice of the same key to cut, and the
// best voices to steal among the held and the released ones.
VoiceList::VoiceScan VoiceList::ScanVoices(std::int64_t time, std::int64_t struck, std::int32_t key,
                                           std::int32_t low) {
  // Every voice is read below and most have been idle: asking for them all first lets their
  // memory arrive together instead of one voice at a time.
  for (const auto& v : voices_) __builtin_prefetch(v.get());
  VoiceScan scan;
  roundRobin_ = (roundRobin_ + 1) % GetVoiceCount();
  if (Voice* next = voices_[static_cast<std::size_t>(roundRobin_)].get(); next->IsFree()) {
    scan.candidate = next;
    scan.count = 1;
  }
  std::array<std::int32_t, kKeyCount> perKey{};
  if (low == kOverlap)
    for (const auto& v : voices_)
      if (v->state == Voice::kActive && IsKey(v->key)) ++perKey[static_cast<std::size_t>(v->key)];

  for (const auto& owned : voices_) {
    Voice* v = owned.get();
    if (v->IsFree() || v->releaseTime == 0) {
      if (!scan.candidate) {
        scan.candidate = v;
        ++scan.count;
      }
      continue;
    }
    if (v->state != Voice::kActive) {
      ++scan.ending;
      continue;
    }
    if (v->key == key) {
      if (low == kSoftSteal) {
        scan.candidate = v;
        continue;
      }
      if (low != kOverlap) {  // hard steal (1, and 3 alike)
        scan.victim = v;
        --scan.count;
        continue;
      }
      if (v->IsHeld()) ReleaseVoice(time, *v, kKeepActive);
    }
    ++scan.count;
    const double rate = v->audioMaster ? v->audioMaster->SampleRate() : 1.0;
    const double quietness = 1.0 - v->velocity;
    if (v->IsHeld()) {
      // Notes struck together with this one (it may have waited since) are not cut for it.
      if (v->noteOnTime < struck)
        scan.held.Offer(
            v, std::min(static_cast<double>(time - v->noteOnTime) / rate, 1.0) + quietness);
      else if (!scan.struckNow)
        scan.struckNow = v;
    } else {
      const std::int32_t sameKey = IsKey(v->key) ? perKey[static_cast<std::size_t>(v->key)] : 0;
      scan.released.Offer(v,
                          static_cast<double>(time - v->releaseTime) / rate + sameKey + quietness);
    }
  }
  return scan;
}

// Cuts what the scan says must go for the note; the voice that plays it, or null when it waits.
Voice* VoiceList::StealFor(std::int64_t time, std::int32_t key, const VoiceScan& scan) {
  Voice* candidate = scan.candidate;
  Voice* victim = scan.victim;
  if (victim) {
    StealVoice(time, *victim, candidate != nullptr);
  } else if (scan.count > polyphony_ || !candidate) {
    victim = scan.released.voice ? scan.released.voice : scan.held.voice;
    if (!candidate) {
      // Every voice busy. While more voices are ending (stolen, or silent since their release
      // and about to be freed) than notes already wait for one, the note waits for one of them
      // instead of cutting one more that still plays. Otherwise it cuts one of its own, even
      // one struck at this very sample, so that every waiting note has a voice on its way.
      if (scan.ending > PendingNoteCount(key)) return nullptr;
      if (!victim) victim = scan.struckNow;
    }
    // Over the polyphony with nothing older to cut (a chord struck at once): the free voice
    // plays, and the next note brings the count back down.
    if (victim) StealVoice(time, *victim, candidate != nullptr);
  }
  // A voice no monitor listens to ended as it was cut (StealVoice): it plays the note at once.
  if (!candidate && victim && victim->IsFree()) candidate = victim;
  return candidate;
}

std::int32_t VoiceList::PendingNoteCount(std::int32_t exceptKey) const {
  std::int32_t n = 0;
  for (std::int32_t k = 0; k < kKeyCount; ++k)
    n += k != exceptKey && pendingVelocity_[static_cast<std::size_t>(k)] != 0;
  return n;
}

void VoiceList::StealVoice(std::int64_t time, Voice& victim, bool haveCandidate) {
  // A note that started at this very sample is cut one sample later, after its own start.
  const std::int64_t cut = victim.noteOnTime == time ? time + 1 : time;
  ReleaseVoice(cut, victim, haveCandidate ? 0.0f : -1.0f);
  victim.pedalHeld = false;
  victim.state = Voice::kCut;
  victim.releaseTime = cut;
  VoiceNoteOff(cut, victim.key, kSoftSteal);
  // Nothing would tell when it falls silent, so nothing may wait for it: it ends now.
  if (!voicesEndBySilence_) victim.Deactivate(cut);
}

void VoiceList::StartPendingNote(std::int64_t time) {
  const auto it = std::find_if(pendingVelocity_.begin(), pendingVelocity_.end(),
                               [](std::uint8_t v) { return v != 0; });
  if (it == pendingVelocity_.end()) return;
  const std::uint8_t velocity = *it;
  *it = 0;
  const auto key = static_cast<std::int32_t>(it - pendingVelocity_.begin());
  StartNote(time, pendingStruck_[static_cast<std::size_t>(key)], key, velocity, pendingMode_, -1);
}

}  // namespace quillon
