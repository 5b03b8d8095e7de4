#include "modules/control/Counters.h"

#include <memory>
#include <string>

#include "modules/control/LogicLevels.h"
#include "registry/DspFactory.h"
#include "registry/InterfaceObject.h"

namespace quillon {
namespace {

constexpr std::int32_t kClock = 0;
constexpr std::int32_t kCounterReset = 1;
constexpr std::int32_t kShiftInput = 1, kShiftReset = 2;

void AddInputs(InterfaceList& list, std::initializer_list<const char16_t*> names) {
  for (const char16_t* name : names)
    list.push_back(std::make_unique<InterfaceObject>(nullptr, name, kDirIn, kDtAudio, u"", u"",
                                                     kPinAudioInputMark, u""));
}

// "B0" to "B<n-1>".
void AddBitOutputs(InterfaceList& list, int n) {
  for (int k = 0; k < n; ++k)
    list.push_back(std::make_unique<InterfaceObject>(
        nullptr, u"B" + std::u16string(1, static_cast<char16_t>(u'0' + k)), kDirOut, kDtAudio, u"",
        u"", 0, u""));
}

}  // namespace

QUILLON_REGISTER_DSP_FACTORY(u"Binary Counter", ug_logic_Bin_Count);
QUILLON_REGISTER_DSP_FACTORY(u"Step Counter", ug_logic_counter);
QUILLON_REGISTER_DSP_FACTORY(u"Step Counter2", ug_logic_counter2);
QUILLON_REGISTER_DSP_FACTORY(u"Decade Counter", ug_logic_decade);
QUILLON_REGISTER_DSP_FACTORY(u"Shift Register", ug_logic_shift);

void ug_logic_Bin_Count::ListInterface(InterfaceList& list) {
  AddInputs(list, {u"Clock", u"Reset"});
  AddBitOutputs(list, 8);
}

void ug_logic_Bin_Count::Evaluate() {
  const std::uint32_t before = count_;
  if (SchmittRises(reset_, Input(kCounterReset))) count_ = 0;
  if (SchmittRises(clock_, Input(kClock)) && !reset_ && Clock() > 0) ++count_;
  SetChangedBits(before, count_);
}

void ug_logic_counter::ListInterface(InterfaceList& list) {
  AddInputs(list, {u"Clock", u"Reset"});
  list.push_back(std::make_unique<InterfaceObject>(nullptr, u"Out", kDirOut, kDtAudio, u"", u"",
                                                   kPinAutoDuplicate, u""));
}

std::int32_t ug_logic_counter::Open() {
  ug_logic_complex::Open();
  steps_ = OutputCount();
  count_ = 0;
  if (steps_ > 0) SetOutput(0, true);
  return 0;
}

void ug_logic_counter::Evaluate() {
  // Without outputs there is nothing to step through.
  if (steps_ <= 0) return;
  const std::int32_t before = count_;
  if (SchmittRises(reset_, Input(kCounterReset))) count_ = 0;
  if (SchmittRises(clock_, Input(kClock)) && !reset_ && ClockCounts() && ++count_ >= steps_)
    count_ = 0;
  if (count_ == before) return;
  SetOutput(before, false);
  SetOutput(count_, true);
}

void ug_logic_decade::ListInterface(InterfaceList& list) {
  AddInputs(list, {u"Clock", u"Reset"});
  AddBitOutputs(list, 10);
}

void ug_logic_shift::ListInterface(InterfaceList& list) {
  AddInputs(list, {u"Clock", u"Input", u"Reset"});
  AddBitOutputs(list, 10);
}

void ug_logic_shift::Evaluate() {
  const std::uint32_t before = register_;
  if (SchmittRises(reset_, Input(kShiftReset))) register_ = 0;
  input_ = SchmittLevel(input_, Input(kShiftInput));
  if (SchmittRises(clock_, Input(kClock))) register_ = register_ * 2 + (input_ ? 1u : 0u);
  SetChangedBits(before, register_);
}

}  // namespace quillon
