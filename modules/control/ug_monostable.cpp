#include "modules/control/ug_monostable.h"

#include <algorithm>

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/ModuleClass.h"
#include "modules/control/LogicLevels.h"

namespace quillon {
namespace {
namespace monostable {
constexpr std::int32_t kSignalIn = 0, kPulseLength = 1, kSignalOut = 2;
constexpr double kLongestPulse = 2147483647.0;
}  // namespace monostable
}  // namespace

QUILLON_REGISTER_MODULE(ug_monostable, u"Monostable", 489, 325, ModuleFlag::onStructure);

ug_monostable::ug_monostable() = default;

void ug_monostable::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal in", &in_).Default(u"0").Flags(PinFlag::audioInputMark);
  // Read with UPlug::GetValue when a pulse starts.
  pins.AudioIn(u"Pulse Length")
      .Default(u"0.1")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"10 Volt = 1 Second");
  pins.AudioOut(u"Signal Out", &out_);
}

std::int32_t ug_monostable::Open() {
  SetProcessFunction(&ug_monostable::ProcessSignal);
  AddTimedCall<&ug_monostable::AnnounceOutput>(Clock());
  return ug_base::Open();
}

void ug_monostable::AnnounceOutput() {
  Plug(monostable::kSignalOut)->TransmitState(Clock(), kStateOneOff);
}

void ug_monostable::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  // The pulse length is read when a pulse starts.
  if (plug->index != monostable::kSignalIn) return;
  inputState_ = state;
  if (state == kStateStreaming)
    SetProcessFunction(&ug_monostable::ProcessSignal);
  else
    OnInputEdge();
}

void ug_monostable::OnInputEdge() {
  const bool was = level_;
  level_ = SchmittLevel(level_, Plug(monostable::kSignalIn)->GetValue());
  if (level_ && !was && value_ == 0.0f) StartPulse();
}

void ug_monostable::StartPulse() {
  const std::int64_t t = Clock();
  value_ = kLogicHigh;
  SetProcessFunction(&ug_monostable::ProcessSignal);
  ResetStaticCountdown();
  Plug(monostable::kSignalOut)->TransmitState(t, kStateOneOff);
  double n = static_cast<double>(Plug(monostable::kPulseLength)->GetValue()) * SampleRate();
  if (!(n > 1.0)) n = 1.0;  // NaN too
  n = std::min(n, monostable::kLongestPulse);
  pulseEnd_ = t + static_cast<std::int64_t>(n);
  // A pulse of a block or more could outlast the module's wakefulness; the call ends it on time.
  if (n >= AudioMaster()->BlockSize()) AddTimedCall<&ug_monostable::EndPulse>(pulseEnd_);
}

void ug_monostable::EndPulse() {
  // A pulse that the process function has ended already (or a newer one) is left alone.
  if (Clock() == pulseEnd_) EndPulseAt(Clock());
}

void ug_monostable::EndPulseAt(std::int64_t time) {
  pulseEnd_ = UPlug::kNever;
  value_ = kLogicLow;
  SetProcessFunction(&ug_monostable::ProcessSignal);
  ResetStaticCountdown();
  Plug(monostable::kSignalOut)->TransmitState(time, kStateOneOff);
}

std::int32_t ug_monostable::WaitForEdge(const float* in, float* out, std::int32_t n) const {
  std::int32_t i = 0;
  for (; i < n && SchmittLevel(level_, in[i]) == level_; ++i) out[i] = value_;
  return i;
}

void ug_monostable::ProcessSignal(std::int32_t offset, std::int32_t count) {
  std::int64_t t = Clock();
  while (count > 0) {
    if (t >= pulseEnd_) EndPulseAt(t);  // a missed end is made now, never left behind
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, pulseEnd_ - t));
    const std::int32_t e = WaitForEdge(in_ + offset, out_ + offset, n);
    t += e;
    SetClock(t);
    if (inputState_ < kStateStreaming && CountDownStatic(e))
      SetProcessFunction(&ug_base::SleepProcess);  // the rest of this call is still processed
    if (e < n) OnInputEdge();  // the crossing sample is written next round with the new value
    count -= e;
    offset += e;
  }
}

}  // namespace quillon
