#include "modules/control/ug_voice_monitor.h"

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/IDspStructure.h"
#include "engine/module/ModuleClass.h"
#include "engine/voices/Voice.h"
#include "engine/voices/VoiceList.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_voice_monitor, u"VoiceMonitor", 0, 32829, ModuleFlag::carried8);

ug_voice_monitor::ug_voice_monitor() { SetSortOrder(0); }

std::unique_ptr<ug_base> ug_voice_monitor::Clone(CloneMap& map) {
  std::unique_ptr<ug_base> clone = ug_base::Clone(map);
  auto* monitor = dynamic_cast<ug_voice_monitor*>(clone.get());
  auto* voices = dynamic_cast<VoiceList*>(Parent());
  if (monitor && voices && !voices->Voices().empty())
    monitor->voice_ = voices->Voices().back().get();
  return clone;
}

std::int32_t ug_voice_monitor::Open() {
  ug_adder2::Open();
  SetProcessFunction(&ug_base::EmptyProcess);  // never sleeps, never writes "Out"
  inputActivity_ = kStateStreaming;            // until the inputs' first stream events
  parameterSetter_ = Parent() ? Parent()->GetParameterSetter() : nullptr;
  return 0;
}

void ug_voice_monitor::HandleEvent(TimedEvent* event) {
  const bool start = event->type == UET_EVENT_STREAMING_START;
  if (!start && event->type != UET_EVENT_STREAMING_STOP) {
    ug_base::HandleEvent(event);
    return;
  }
  if (UPlug* plug = Plug(event->parm1)) plug->streamState = start ? kStateStreaming : kStateStatic;
  UpdateInputActivity();
}

void ug_voice_monitor::UpdateInputActivity() {
  countdown_ = AudioMaster()->BlockSize();
  inputActivity_ = kStateStatic;
  for (std::size_t i = 1; i < Plugs().size(); ++i)
    if (Plugs()[i]->streamState == kStateStreaming) inputActivity_ = kStateStreaming;
}

void ug_voice_monitor::Post(ug_base* target, std::int64_t time, std::int32_t type) {
  if (!target) return;
  target->AddEvent(target->Events().Make(time, type, 0, 0, voice_->index));
}

void ug_voice_monitor::Process(std::int32_t offset, std::int32_t count) {
  const std::int64_t start = Clock();
  ug_base::Process(offset, count);
  if (!voice_) return;
  if (inputActivity_ == kStateStreaming) {
    if (state_ == kDeactivationPosted) state_ = kWatching;
    // Nothing to watch while the voice sounds: the event of a stream that stops wakes it.
    Sleep();
    return;
  }
  countdown_ -= count;
  if (offset + count != AudioMaster()->BlockSize()) return;  // once per block, at its end
  const std::int64_t release = voice_->releaseTime;
  if (!(release < start - 3)) {
    state_ = kWatching;
    return;
  }
  switch (state_) {
    case kWatching:
      Post(voice_->noteSource ? voice_->noteSource : this, AudioMaster()->SubBlockEndClock(),
           UET_DEACTIVATE_VOICE);
      state_ = kCutPosted;
      break;
    case kCutPosted:
      if (countdown_ >= 0) break;
      // Never to the monitor itself: the voice's modules, the monitor among them, are suspended
      // by it. The note source, if no setter, is never suspended with its voice.
      Post(parameterSetter_ ? parameterSetter_ : voice_->noteSource, start, UET_SUSPEND);
      state_ = kDeactivationPosted;
      savedReleaseTime_ = release;
      break;
    default:
      if (release != savedReleaseTime_) state_ = kWatching;
  }
}

}  // namespace quillon
