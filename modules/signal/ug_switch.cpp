/*
 * Routes one audio input to one of several outputs, or one of several inputs to a single output.
 * Both modules count their routed plugs in Open, turn the choice into an index within that count
 * and cache the selected sample pointer for the copy loop. Plug events choose the process
 * function: one without a countdown while the selected signal streams, otherwise a static one that
 * counts down to sleep. The first module also tracks how many zeros each output is still due.
 */
#include "modules/signal/ug_switch.h"

#include <algorithm>

#include "engine/master/IQnAudioMaster.h"

namespace quillon {
namespace {
namespace switch_module {
// Plug 1 is the input of one module and the output of the other; the routed plugs start at 2 in
// both.
constexpr std::int32_t kChoice = 0, kInput = 1, kOutput = 1, kFirstRouted = 2;
constexpr char16_t kChoiceNotes[] =
    u"Chooses which output to route the input signal to.  Connect to a 'List Entry' module.";
// Spare pins: auto-rename, auto-duplicate, made by the document.
constexpr PinFlags kSparePin = PinFlag::autoRename | PinFlag::autoDuplicate | PinFlag::fromPlug;
}  // namespace switch_module
}  // namespace

QUILLON_REGISTER_MODULE(ug_switch, u"Switch (1->Many)", 438, 239, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_switch2, u"Switch (Many->1)", 439, 239, ModuleFlag::onStructure);

// ---- Switch (1->Many) ----

void ug_switch::ListInterface(PinList& pins) {
  pins.EnumIn(u"Choice", &choice_).Default(u"0").List(u"{AUTO}").Notes(switch_module::kChoiceNotes);
  pins.AudioIn(u"Input", &in_).Default(u"0").Linear();
  pins.AudioOut(u"Spare Output").Flags(switch_module::kSparePin);
}

std::int32_t ug_switch::Open() {
  ug_base::Open();
  outputCount_ = static_cast<std::int32_t>(Plugs().size()) - switch_module::kFirstRouted;
  // Each output starts with a block of zeros due. The vector gets its size here, so the audio
  // thread only indexes it; a negative count gives an empty one.
  silenceCounters_.assign(static_cast<std::size_t>(std::max(outputCount_, 0)),
                          AudioMaster()->BlockSize());
  return 0;
}

void ug_switch::Resume() {
  ug_base::Resume();
  // A silence cut short starts again with a full block; outputs already done, and the streaming
  // one at -1, are left alone.
  for (std::int32_t& counter : silenceCounters_)
    if (counter > 0) counter = AudioMaster()->BlockSize();
}

void ug_switch::SelectOutput() {
  if (outputCount_ <= 0) return;
  if (selected_) {
    // Has to happen before selectedIndex_ moves on: the output being left still holds old signal
    // and now owes a block of zeros.
    Counter(selectedIndex_) = AudioMaster()->BlockSize();
    selected_->TransmitState(Clock(), kStateOneOff);
  }
  selectedIndex_ = ChoiceToIndex(choice_, outputCount_) + switch_module::kFirstRouted;
  selected_ = Plug(selectedIndex_);
  selectedOut_ = selected_->GetSamplePtr();
  // Even a static input puts new samples into this output's buffer, so static is raised to
  // one-off.
  selected_->TransmitState(Clock(), inputState_ == kStateStatic ? kStateOneOff : inputState_);
  ResetStaticCountdown();
}

void ug_switch::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  const bool first = selectedIndex_ < 0;
  // selectedIndex_ stays negative until a selection is made, so the first event makes one
  // whichever plug it concerns.
  if (first)
    for (std::int32_t k = 0; k < outputCount_; ++k)
      if (k != choice_) Plug(k + switch_module::kFirstRouted)->TransmitState(Clock(), kStateOneOff);
  if (plug->index == switch_module::kChoice || first) SelectOutput();
  if (plug->index == switch_module::kInput) {
    inputState_ = state;
    if (selected_) selected_->TransmitState(Clock(), state);
  }
  // Without outputs selectedIndex_ is still -1 and Counter would index outside the vector, so this
  // return must precede the code below.
  if (outputCount_ <= 0) {
    SetProcessFunction(&ug_base::SleepProcess);
    return;
  }
  if (inputState_ == kStateStreaming) {
    const bool silencing = std::any_of(silenceCounters_.begin(), silenceCounters_.end(),
                                       [](std::int32_t c) { return c > 0; });
    SetProcessFunction(silencing ? &ug_switch::ProcessCopyAndSilence : &ug_switch::ProcessCopy);
    Counter(selectedIndex_) = -1;
  } else {
    Counter(selectedIndex_) = AudioMaster()->BlockSize();
    SetProcessFunction(&ug_switch::ProcessStatic);
    ResetStaticCountdown();
  }
}

void ug_switch::ProcessCopy(std::int32_t offset, std::int32_t count) {
  std::copy_n(in_ + offset, count, selectedOut_ + offset);
}

void ug_switch::ProcessCopyAndSilence(std::int32_t offset, std::int32_t count) {
  bool silencing = false;
  for (std::int32_t k = switch_module::kFirstRouted; k < outputCount_ + switch_module::kFirstRouted;
       ++k) {
    std::int32_t& counter = Counter(k);
    // The selected output is skipped because it receives the input instead. With 96 zeros due and
    // calls of 32 samples, a counter goes 96, 64, 32, 0, so three calls write zeros.
    if (k == selectedIndex_ || counter <= 0) continue;
    std::fill_n(Plug(k)->GetSamplePtr() + offset, count, 0.0f);
    counter -= count;
    silencing |= counter > 0;
  }
  // ProcessStatic calls this function too. Without the test of the current process function it
  // would be replaced by ProcessCopy, which has no countdown to sleep.
  if (!silencing &&
      GetProcessFunction() == static_cast<ProcessFunction>(&ug_switch::ProcessCopyAndSilence))
    SetProcessFunction(&ug_switch::ProcessCopy);
  ProcessCopy(offset, count);
}

void ug_switch::ProcessStatic(std::int32_t offset, std::int32_t count) {
  ProcessCopyAndSilence(offset, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

// ---- Switch (Many->1) ----

void ug_switch2::ListInterface(PinList& pins) {
  pins.EnumIn(u"Choice", &choice_).Default(u"0").List(u"{AUTO}").Notes(switch_module::kChoiceNotes);
  pins.AudioOut(u"Output", &out_);
  pins.AudioIn(u"Spare Input").Flags(switch_module::kSparePin | PinFlag::linearInput);
}

std::int32_t ug_switch2::Open() {
  ug_base::Open();
  inputCount_ = static_cast<std::int32_t>(Plugs().size()) - switch_module::kFirstRouted;
  inputStates_.assign(static_cast<std::size_t>(std::max(inputCount_, 0)), kStateStatic);
  SelectInput();
  return 0;
}

void ug_switch2::SelectInput() {
  if (inputCount_ <= 0) {
    Plug(switch_module::kOutput)->TransmitState(Clock(), kStateOneOff);
    return;
  }
  selectedIndex_ = ChoiceToIndex(choice_, inputCount_);
  selectedIn_ = Plug(selectedIndex_ + switch_module::kFirstRouted)->GetSamplePtr();
  const std::int32_t state = inputStates_[static_cast<std::size_t>(selectedIndex_)];
  // Selecting a static input still changes the output, hence at least one-off. The max relies on
  // one-off ranking above static and below streaming.
  Plug(switch_module::kOutput)
      ->TransmitState(Clock(), std::max(state, static_cast<std::int32_t>(kStateOneOff)));
}

// With inputs present, selectedIndex_ must already be valid because it indexes inputStates_; Open
// ensures this by calling SelectInput.
void ug_switch2::UpdateProcess() {
  if (inputCount_ <= 0) {
    ResetStaticCountdown();
    SetProcessFunction(&ug_switch2::ProcessSilence);
  } else if (inputStates_[static_cast<std::size_t>(selectedIndex_)] == kStateStreaming) {
    SetProcessFunction(&ug_switch2::ProcessCopy);
  } else {
    ResetStaticCountdown();
    SetProcessFunction(&ug_switch2::ProcessStatic);
  }
}

void ug_switch2::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  if (plug->index == switch_module::kChoice) {
    if (inputCount_ > 0) SelectInput();
    UpdateProcess();
    return;
  }
  const std::int32_t input = plug->index - switch_module::kFirstRouted;
  // Rejects plugs outside the routed range, such as the output, whose index 1 gives -1.
  if (input < 0 || input >= inputCount_) return;
  inputStates_[static_cast<std::size_t>(input)] = state;
  // The state of an unselected input is only recorded, so that a later choice of that input starts
  // from its latest state.
  if (input != selectedIndex_) return;
  Plug(switch_module::kOutput)->TransmitState(Clock(), state);
  UpdateProcess();
}

void ug_switch2::ProcessCopy(std::int32_t offset, std::int32_t count) {
  std::copy_n(selectedIn_ + offset, count, out_ + offset);
}

void ug_switch2::ProcessStatic(std::int32_t offset, std::int32_t count) {
  ProcessCopy(offset, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

void ug_switch2::ProcessSilence(std::int32_t offset, std::int32_t count) {
  std::fill_n(out_ + offset, count, 0.0f);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
