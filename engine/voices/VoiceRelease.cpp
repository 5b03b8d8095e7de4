// Ending notes: note-off with the mono hand-over, the hold pedal, releasing and cutting the voices
// of a key. Audio thread.
#include "engine/voices/IVoiceListener.h"
#include "engine/voices/VoiceList.h"

namespace quillon {

std::int32_t VoiceList::HandOverKey(std::int32_t released, std::int32_t priority) {
  switch (priority) {
    case kPriorityLow:
      for (std::int32_t k = 0; k < kKeyCount; ++k)
        if (keyDown_[static_cast<std::size_t>(k)]) return k > released ? k : -1;
      return -1;
    case kPriorityHigh:
      for (std::int32_t k = kKeyCount - 1; k >= 0; --k)
        if (keyDown_[static_cast<std::size_t>(k)]) return k < released ? k : -1;
      return -1;
    case kPriorityLast: {
      if (historyIndex_ < 0 || noteHistory_[static_cast<std::size_t>(historyIndex_)] != released)
        return -1;
      // Walk back from the newest entry, forgetting keys that are up; the next push lands on the
      // slot of the key handed over.
      std::int32_t slot = historyIndex_;
      for (std::int32_t step = 0; step < kHistorySize; ++step) {
        noteHistory_[static_cast<std::size_t>(slot)] = -1;
        slot = (slot + kHistorySize - 1) % kHistorySize;
        const std::int32_t k = noteHistory_[static_cast<std::size_t>(slot)];
        if (k < 0) return -1;
        if (keyDown_[static_cast<std::size_t>(k)]) {
          historyIndex_ = (slot + kHistorySize - 1) % kHistorySize;
          return k;
        }
      }
      return -1;
    }
    default:
      return -1;
  }
}

void VoiceList::NoteOff(std::int64_t time, std::int32_t key, float, std::int32_t mode) {
  if (!IsKey(key)) return;
  keyDown_[static_cast<std::size_t>(key)] = 0;
  const std::int32_t priority = mode >> 8;
  if (AllocationOf(mode) >= kMonoLegato && priority > kPriorityOff) {
    const std::int32_t next = HandOverKey(key, priority);
    if (next >= 0) {
      // Low byte 4: the hand-over is legato whatever the mono mode.
      NoteOn(time, next, keyVelocity_[static_cast<std::size_t>(next)],
             (priority << 8) + kMonoLegato, -1);
      return;
    }
  }
  if (holdPedal_) {
    MarkPedalHeldForKey(time, key);
    return;
  }
  ReleaseVoiceForKey(time, static_cast<std::int16_t>(key));
}

std::int16_t VoiceList::ReleaseVoiceForKey(std::int64_t time, std::int16_t key) {
  if (key < 0) {
    // Notes waiting for a voice end too: their keys' note-offs may never come.
    pendingVelocity_.fill(0);
    for (const auto& v : voices_) ReleaseVoice(time, *v, 0.0f);
    return 0;
  }
  if (!IsKey(key)) return -1;
  pendingVelocity_[static_cast<std::size_t>(key)] = 0;
  Voice* found = nullptr;
  for (const auto& v : voices_) {
    if (v->state != Voice::kActive || v->key != key) continue;
    if (v->IsHeld() && !v->pedalHeld) {
      found = v.get();
      break;
    }
    if (v->releaseTime > 0 && (!found || v->releaseTime > found->releaseTime)) found = v.get();
  }
  if (!found) return -1;
  ReleaseVoice(time, *found, kKeepActive);
  return static_cast<std::int16_t>(found->index);
}

void VoiceList::VoiceNoteOff(std::int64_t time, std::int32_t key, std::int32_t mode) {
  if (!IsKey(key)) return;
  pendingVelocity_[static_cast<std::size_t>(key)] = 0;
  keyDown_[static_cast<std::size_t>(key)] = 0;
  if (key == lastKey_) lastKey_ = -1;
  if (AllocationOf(mode) < kMonoLegato) return;
  const std::int32_t next = HandOverKey(key, mode >> 8);
  if (next < 0) return;
  keyDown_[static_cast<std::size_t>(next)] = 1;
  PushHistory(next);
  lastKey_ = next;
  Voice& voice = *AllocateVoice(time, next, mode);  // mono: always voice 0
  voice.NoteOn(time, next);
  if (listener_) listener_->SendVoiceParameters(time, next, AllocationOf(mode) != kMonoLegato);
  SetVoiceControls(time, voice, 1.0f, 1.0f, next);
}

void VoiceList::SetHoldPedal(std::int64_t time, bool down) {
  if (down) {
    holdPedal_ = true;
  } else if (holdPedal_) {
    holdPedal_ = false;
    ReleaseHeldVoices(time);
  }
}

void VoiceList::ReleaseHeldVoices(std::int64_t time) {
  // Released like any note, Gate 0 included, so that modules gated by Voice/Gate let go too.
  for (const auto& v : voices_)
    if (v->pedalHeld) ReleaseVoice(time, *v, kKeepActive);
}

void VoiceList::CutVoicesOfKey(std::int64_t time, std::int32_t key) {
  if (!IsKey(key)) return;
  for (const auto& v : voices_) {
    if (v->state != Voice::kActive || v->key != key) continue;
    v->Cut(time);
    SendActive(time, *v, 0.0f);
    const float gate = 0.0f;
    SendToVoicePins(gatePins_, gateTargets_, time, v->index, &gate);
    VoiceNoteOff(time, key, kSoftSteal);
  }
}

}  // namespace quillon
