/*
 * Runs clocked logic at sample accuracy inside block processing. OnPlugStateChange picks the mode:
 * with a streaming input ProcessScan searches for level crossings, otherwise the event itself
 * causes one Evaluate. Both render through ProcessOutputs, and Open must have filled the input,
 * level and output lists before.
 */
#include "modules/control/ug_logic_complex.h"

#include <algorithm>

#include "modules/control/LogicLevels.h"

namespace quillon {

ug_logic_complex::ug_logic_complex() { SetProcessFunction(&ug_logic_complex::ProcessOutputs); }

std::int32_t ug_logic_complex::Open() {
  inputs_.clear();
  outputs_.clear();
  std::vector<UPlug*> outputPlugs;
  for (const auto& plug : Plugs()) {
    if (plug->datatype != kDtAudio) continue;
    (plug->IsInput() ? inputs_ : outputPlugs).push_back(plug.get());
  }
  levels_.assign(inputs_.size(), 0);
  inputSamples_.assign(inputs_.size(), nullptr);
  // Every change is a one-sample step.
  outputs_.assign(outputPlugs.size(), SmoothedOutput(SmoothedOutput::kJump, 4));
  for (std::size_t k = 0; k < outputPlugs.size(); ++k) outputs_[k].Open(outputPlugs[k]);
  return ug_base::Open();
}

void ug_logic_complex::SetOutput(std::int32_t k, bool high) {
  outputs_[static_cast<std::size_t>(k)].SetValueRamped(Clock(), high ? kLogicHigh : kLogicLow, 0);
}

void ug_logic_complex::SetChangedBits(std::uint32_t before, std::uint32_t after) {
  // The masks have 32 bits, so later outputs are left alone. Before 011 and after 100 in binary,
  // outputs 0 and 1 go low and output 2 goes high.
  const std::int32_t n = std::min(OutputCount(), 32);
  for (std::int32_t k = 0; k < n; ++k)
    if (((before ^ after) >> k) & 1u) SetOutput(k, ((after >> k) & 1u) != 0);
}

void ug_logic_complex::OnPlugStateChange(std::int64_t, UPlug*, std::int32_t) {
  Wake();
  streaming_ = std::any_of(inputs_.begin(), inputs_.end(),
                           [](const UPlug* p) { return p->streamState == kStateStreaming; });
  if (streaming_) {
    SetProcessFunction(&ug_logic_complex::ProcessScan);
    return;
  }
  // SetOutput does not install a process function, so a sleeping module needs this one to render
  // what Evaluate sets.
  SetProcessFunction(&ug_logic_complex::ProcessOutputs);
  Evaluate();
}

void ug_logic_complex::ProcessOutputs(std::int32_t offset, std::int32_t count) {
  bool canSleep = true;
  for (SmoothedOutput& output : outputs_) output.Process(offset, count, canSleep);
  // While an input streams, the scan must stay installed even with settled outputs, or the next
  // crossing would be missed.
  if ((outputs_.empty() || canSleep) && !streaming_) SetProcessFunction(&ug_base::SleepProcess);
}

void ug_logic_complex::ProcessScan(std::int32_t offset, std::int32_t count) {
  for (std::size_t n = 0; n < inputs_.size(); ++n)
    inputSamples_[n] = inputs_[n]->GetSamplePtr() + offset;
  const std::int64_t start = Clock();
  std::int32_t flushed = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    bool changed = false;
    for (std::size_t n = 0; n < inputs_.size(); ++n) {
      const bool level = SchmittLevel(levels_[n] != 0, inputSamples_[n][i]);
      // All levels are updated before Evaluate, so inputs crossing on the same sample cause one
      // call.
      changed |= level != (levels_[n] != 0);
      levels_[n] = level;
    }
    if (!changed) continue;
    // The old output values are rendered up to the crossing. With count 64 and a crossing at 10,
    // samples 0 to 9 go first, Evaluate runs at start + 10, and the last call renders 10 to 63.
    if (i > flushed) ProcessOutputs(offset + flushed, i - flushed);
    SetClock(start + i);
    Evaluate();
    flushed = i;
  }
  ProcessOutputs(offset + flushed, count - flushed);
}

}  // namespace quillon
