/*
 * Steps counters and a shift register on rising clock edges and shows their state on logic
 * outputs. Each Evaluate here handles the reset before the clock, then passes on the state before
 * and after so that the outputs can follow the change. The Schmitt states persist between calls,
 * which is how an edge is told from a steady level.
 */
#include "modules/control/Counters.h"

#include <string>

#include "engine/module/ModuleClass.h"
#include "modules/control/LogicLevels.h"

namespace quillon {
namespace {

constexpr std::int32_t kClock = 0;
constexpr std::int32_t kCounterReset = 1;
// The indexes follow the order of the names given to AddInputs.
constexpr std::int32_t kShiftInput = 1, kShiftReset = 2;

void AddInputs(PinList& pins, std::initializer_list<const char16_t*> names) {
  for (const char16_t* name : names) pins.AudioIn(name).Flags(PinFlag::audioInputMark);
}

// "B0" to "B<n-1>".
void AddBitOutputs(PinList& pins, int n) {
  // Each name has a single digit, so `n` may be 10 at most.
  for (int k = 0; k < n; ++k)
    pins.AudioOut(u"B" + std::u16string(1, static_cast<char16_t>(u'0' + k)));
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_logic_Bin_Count, u"Binary Counter", 482, 325, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_counter, u"Step Counter", 493, 32829, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_counter2, u"Step Counter2", 525, 325, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_decade, u"Decade Counter", 483, 32829, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_logic_shift, u"Shift Register", 485, 325, ModuleFlag::onStructure);

void ug_logic_Bin_Count::ListInterface(PinList& pins) {
  AddInputs(pins, {u"Clock", u"Reset"});
  AddBitOutputs(pins, 8);
}

void ug_logic_Bin_Count::Evaluate() {
  const std::uint32_t before = count_;
  if (SchmittRises(reset_, Input(kCounterReset))) count_ = 0;
  // A clock that is already high at time 0 is not counted, and neither are edges during reset.
  if (SchmittRises(clock_, Input(kClock)) && !reset_ && Clock() > 0) ++count_;
  SetChangedBits(before, count_);
}

void ug_logic_counter::ListInterface(PinList& pins) {
  AddInputs(pins, {u"Clock", u"Reset"});
  pins.AudioOut(u"Out").AutoDuplicate();
}

std::int32_t ug_logic_counter::Open() {
  ug_logic_complex::Open();
  steps_ = OutputCount();
  count_ = 0;
  // Evaluate moves the high level from step to step, so one output must be high from the start.
  if (steps_ > 0) SetOutputHigh(0);
  return 0;
}

void ug_logic_counter::Evaluate() {
  // Without outputs there is nothing to step through.
  if (steps_ <= 0) return;
  const std::int32_t before = count_;
  if (SchmittRises(reset_, Input(kCounterReset))) count_ = 0;
  // The increment comes last, so it happens only if all the other conditions hold. With 4 steps, 3
  // goes to 4 and wraps to 0.
  if (SchmittRises(clock_, Input(kClock)) && !reset_ && ClockCounts() && ++count_ >= steps_)
    count_ = 0;
  if (count_ == before) return;
  SetOutputLow(before);
  SetOutputHigh(count_);
}

void ug_logic_decade::ListInterface(PinList& pins) {
  AddInputs(pins, {u"Clock", u"Reset"});
  AddBitOutputs(pins, 10);
}

void ug_logic_shift::ListInterface(PinList& pins) {
  AddInputs(pins, {u"Clock", u"Input", u"Reset"});
  AddBitOutputs(pins, 10);
}

void ug_logic_shift::Evaluate() {
  const std::uint32_t before = register_;
  if (SchmittRises(reset_, Input(kShiftReset))) register_ = 0;
  // The input level is updated before the clock is tested, so the bit shifted in is the current
  // one. A register of 5 with a high input becomes 11.
  input_ = SchmittLevel(input_, Input(kShiftInput));
  if (SchmittRises(clock_, Input(kClock))) register_ = register_ * 2 + (input_ ? 1u : 0u);
  SetChangedBits(before, register_);
}

}  // namespace quillon
