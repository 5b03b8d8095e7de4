/*
 * Open chooses one output plug from the voice number and puts the module to sleep; the first state
 * change on the input then starts the copy, which runs on for a streaming input or counts down to
 * sleep for any other. The output plug and its buffer are set together, so the null test in
 * OnPlugStateChange also keeps the copy functions from starting without a buffer.
 */
#include "modules/signal/ug_voice_splitter.h"

#include <algorithm>

namespace quillon {
namespace {
constexpr std::int32_t kFirstOutput = 1;
}

QUILLON_REGISTER_MODULE(ug_voice_splitter, u"VoiceSplitter", 152, 324, ModuleFlag::onStructure);

// Marked as reached by polyphony from the start, so the path tracing never passes through it.
ug_voice_splitter::ug_voice_splitter() {
  AddFlags(DspFlag::polyVisited);
  SetProcessFunction(&ug_voice_splitter::ProcessCopy);
}

void ug_voice_splitter::ListInterface(PinList& pins) {
  pins.AudioIn(u"Input", &in_).Default(u"0").Flags(PinFlag::audioInputMark);
  pins.AudioOut(u"Output").Flags(PinFlag::autoDuplicate | PinFlag::fromPlug);
}

std::int32_t ug_voice_splitter::Open() {
  ug_base::Open();
  const auto outputs = static_cast<std::int32_t>(Plugs().size()) - kFirstOutput;
  // A negative voice number counts as voice 0. With three outputs, voice 2 takes plug 3, while
  // voice 3 fails the test 3 < 3 and gets no output.
  const std::int32_t voice = std::max(VoiceId(), 0);
  SetProcessFunction(&ug_base::SleepProcess);
  voiceOutput_ = voice < outputs ? Plug(voice + kFirstOutput) : nullptr;
  voiceOut_ = voiceOutput_ ? voiceOutput_->GetSamplePtr() : nullptr;
  return 0;
}

void ug_voice_splitter::OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t state) {
  if (!voiceOutput_) return;
  voiceOutput_->TransmitState(time, state);
  if (state == kStateStreaming) {
    SetProcessFunction(&ug_voice_splitter::ProcessCopy);
  } else {
    ResetStaticCountdown();
    SetProcessFunction(&ug_voice_splitter::ProcessStatic);
  }
}

void ug_voice_splitter::ProcessCopy(std::int32_t offset, std::int32_t count) {
  std::copy_n(in_ + offset, count, voiceOut_ + offset);
}

void ug_voice_splitter::ProcessStatic(std::int32_t offset, std::int32_t count) {
  ProcessCopy(offset, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
