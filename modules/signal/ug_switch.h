#pragma once
// The list-driven routing switches. "Choice" (an enum fed by a list module) selects an output
// ("Switch (1->Many)") or an input ("Switch (Many->1)"); a choice below 0 selects the first, one
// beyond the last selects the last. The last pin is a spare that the document duplicates for each
// wire, so a module has as many outputs (inputs) as its document gave it: plugs from index 2.
//
// "Switch (1->Many)" copies "Input" to the selected output; an output that loses the selection
// is filled with zeros for one whole block, announced one-off, and then left alone.
// "Switch (Many->1)" copies the selected input to "Output", whose stream state follows the
// selected input's; without inputs it outputs silence.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread, without allocation.

#include <cstdint>
#include <vector>

#include "engine/module/ModuleClass.h"

namespace quillon {

// The position (0 to count - 1) a choice selects among `count` > 0 entries.
inline std::int32_t ChoiceToIndex(std::int32_t choice, std::int32_t count) {
  const std::int32_t c = choice > 0 ? choice : 0;
  return c < count - 1 ? c : count - 1;
}

class ug_switch : public ug_base {
 public:
  ug_switch() { AddFlags(DspFlag::switchModule); }
  ug_base* Create() override { return new ug_switch; }
  void Resume() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions.
  void ProcessCopy(std::int32_t offset, std::int32_t count);
  void ProcessCopyAndSilence(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);

 private:
  void SelectOutput();
  std::int32_t& Counter(std::int32_t plugIndex) {
    return silenceCounters_[static_cast<std::size_t>(plugIndex - 2)];
  }

  // Per output: samples of zeros it still needs; -1 on the selected output while streaming.
  std::vector<std::int32_t> silenceCounters_;
  UPlug* selected_ = nullptr;
  float* in_ = nullptr;
  float* selectedOut_ = nullptr;
  std::int32_t inputState_ = kStateStatic;
  std::int16_t choice_ = 0;
  std::int32_t selectedIndex_ = -1;  // plug index
  std::int32_t outputCount_ = 0;
};

class ug_switch2 : public ug_base {
 public:
  ug_switch2() { AddFlags(DspFlag::switchModule); }
  ug_base* Create() override { return new ug_switch2; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions.
  void ProcessCopy(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);
  void ProcessSilence(std::int32_t offset, std::int32_t count);

 private:
  void SelectInput();
  void UpdateProcess();

  float* selectedIn_ = nullptr;
  float* out_ = nullptr;
  std::vector<std::int32_t> inputStates_;  // the last state seen on each input
  std::int32_t selectedIndex_ = -1;        // 0 to inputs - 1
  std::int16_t choice_ = 0;
  std::int32_t inputCount_ = 0;
};

}  // namespace quillon
