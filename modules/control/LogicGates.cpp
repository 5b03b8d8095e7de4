/*
 * Turns input levels into 0 V or 5 V outputs. A gate of many inputs remembers one level per input
 * plug, counts the high ones and lets its truth function judge the count. The NOT gate scans its
 * audio buffer instead, filling the output up to each crossing and evaluating there. Open has to
 * come first, since it sizes the levels or queues the first announcement.
 */
#include "modules/control/LogicGates.h"

#include <algorithm>

#include "modules/control/LogicLevels.h"

namespace quillon {
namespace {
constexpr std::int32_t kGateOutput = 0, kFirstInput = 1;
constexpr std::int32_t kNotInput = 0, kNotOutput = 1;
}  // namespace

QUILLON_REGISTER_MODULE(ug_logic_AND, u"AND Gate", 452, 325, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_OR, u"OR Gate", 453, 325, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_XOR, u"XOR Gate", 454, 325, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_NAND, u"NAND Gate", 455, 325, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_NOR, u"NOR Gate", 357, 325, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_not, u"NOT Gate", 456, 325, ModuleFlag::onStructure);

// ---- Gates of any number of inputs ----

void ug_logic_gate::ListInterface(PinList& pins) {
  pins.AudioOut(u"Output");
  pins.AudioIn(u"Input").Flags(PinFlag::autoDuplicate | PinFlag::fromPlug |
                               PinFlag::audioInputMark);
}

std::int32_t ug_logic_gate::Open() {
  ug_logic_complex::Open();
  // Plug 0 is the output, so four plugs give three levels, and levels_[i] belongs to plug i + 1.
  levels_.assign(Plugs().size() - kFirstInput, 0);
  SetOutput(kGateOutput, TruthFunction(0, static_cast<std::int32_t>(levels_.size())));
  return 0;
}

void ug_logic_gate::Evaluate() {
  std::int32_t high = 0;
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    // The old level goes back in because a value between the thresholds, such as 0.25, has to keep
    // whichever level the input had.
    levels_[i] = SchmittLevel(levels_[i] != 0, Input(static_cast<std::int32_t>(i) + kFirstInput));
    high += levels_[i];
  }
  SetOutput(kGateOutput, TruthFunction(high, static_cast<std::int32_t>(levels_.size())));
}

// ---- NOT ----

std::int32_t ug_logic_not::Open() {
  AddTimedCall<&ug_logic_not::AnnounceOutput>(Clock());
  return ug_generic_1_1::Open();
}

void ug_logic_not::AnnounceOutput() { Plug(kNotOutput)->TransmitState(Clock(), kStateOneOff); }

void ug_logic_not::Evaluate() {
  const bool level = SchmittLevel(level_, Plug(kNotInput)->GetValue());
  if (level == level_) return;
  level_ = level;
  value_ = level ? kLogicLow : kLogicHigh;
  // The restarted countdown lets the new value fill the output buffer before the module sleeps
  // again.
  SetProcessFunction(&ug_generic_1_1::CallProcessBlock);
  ResetStaticCountdown();
  Plug(kNotOutput)->TransmitState(Clock(), kStateOneOff);
}

void ug_logic_not::OnPlugStateChange(std::int64_t, UPlug*, std::int32_t state) {
  inputState_ = state;
  if (state == kStateStreaming) {
    SetProcessFunction(&ug_generic_1_1::CallProcessBlock);
    ResetStaticCountdown();
  } else {
    Evaluate();
  }
}

void ug_logic_not::ProcessBlock(std::int32_t offset, std::int32_t count) {
  const float* in = in_ + offset;
  float* out = out_ + offset;
  // Kept apart because SetClock below moves Clock() within the block.
  const std::int64_t start = Clock();
  std::int32_t i = 0;
  while (i < count) {
    const std::int32_t from = i;
    // Samples on the level's side of its threshold (a NaN too) keep the output.
    if (level_)
      while (i < count && !(in[i] < kLogicInputLow)) ++i;
    else
      while (i < count && !(in[i] > kLogicInputHigh)) ++i;
    std::fill(out + from, out + i, value_);
    // A crossing later in this block undoes the sleep, since Evaluate puts the process function
    // back.
    if (inputState_ != kStateStreaming && CountDownStatic(i - from))
      SetProcessFunction(&ug_base::SleepProcess);
    if (i == count) break;
    // The clock has to stand on the crossing before Evaluate reads and announces: with a start of
    // 1000 and i = 10 that is 1010. The level then flips, so the next scan moves on by at least
    // one sample.
    SetClock(start + i);
    Evaluate();
  }
}

}  // namespace quillon
