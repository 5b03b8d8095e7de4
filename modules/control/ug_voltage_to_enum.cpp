/*
 * Turns a voltage into one of a list's 16-bit values and sends it when the value changes. Open
 * parses the list text into values_, so the text has to be in place before it. While the input
 * streams, Scan tests the samples against the window lower_ to upper_ and calls SetFromValue for
 * those outside; a static input is evaluated once, then the module sleeps. SetFromValue also moves
 * the window that Scan tests next.
 */
#include "modules/control/ug_voltage_to_enum.h"

#include <algorithm>
#include <cmath>

#include "engine/module/ModuleDescription.h"
#include "engine/text/EnumList.h"

namespace quillon {
namespace {
namespace voltage_to_enum {
constexpr std::int32_t kSignalIn = 0, kListOut = 1;
constexpr float kOpenEnd = 1.0e8f;
// Held by current_ until the first choice, so the equality test in SetFromValue does not swallow
// that choice.
constexpr std::int16_t kNothingSent = -32768;
}  // namespace voltage_to_enum
}  // namespace

QUILLON_REGISTER_MODULE(ug_voltage_to_enum, u"Voltage To List", 499, 299, ModuleFlag::onStructure);

ug_voltage_to_enum::ug_voltage_to_enum() { SetProcessFunction(&ug_voltage_to_enum::Scan); }

std::unique_ptr<ug_base> ug_voltage_to_enum::Clone(CloneMap& map) {
  auto clone = ug_base::Clone(map);
  if (auto* copy = dynamic_cast<ug_voltage_to_enum*>(clone.get())) copy->listText_ = listText_;
  return clone;
}

void ug_voltage_to_enum::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal in", &in_).Default(u"0").Linear().Notes(u"Input signal");
  pins.EnumOut(u"List Out", &current_).Default(u"0");
}

void ug_voltage_to_enum::OnDescription(const ModuleDescription& description) {
  listText_ = description.ListText(voltage_to_enum::kListOut);
}

std::int32_t ug_voltage_to_enum::Open() {
  ug_base::Open();
  // Both bounds lie above any ordinary signal, so the first scanned sample falls below lower_ and
  // forces a choice.
  lower_ = upper_ = voltage_to_enum::kOpenEnd;
  current_ = voltage_to_enum::kNothingSent;
  values_.clear();
  it_enum_list entries(listText_);
  for (entries.First(); !entries.IsDone(); entries.Next())
    values_.push_back(static_cast<std::int16_t>(entries.value()));
  return 0;
}

void ug_voltage_to_enum::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  if (plug->index != voltage_to_enum::kSignalIn) return;
  if (state == kStateStreaming) {
    SetProcessFunction(&ug_voltage_to_enum::Scan);
    return;
  }
  SetFromValue(time, plug->GetValue());
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_voltage_to_enum::Scan(std::int32_t offset, std::int32_t count) {
  const float* in = in_ + offset;
  const std::int64_t start = Clock();
  for (std::int32_t i = 0; i < count; ++i)
    if (in[i] < lower_ || in[i] > upper_) SetFromValue(start + i, in[i]);
}

void ug_voltage_to_enum::SetFromValue(std::int64_t time, float x) {
  const auto n = static_cast<std::int32_t>(values_.size());
  if (n == 0 || std::isnan(x)) return;
  // Rounds to the nearest entry and clamps while still a float, so a huge voltage cannot overflow
  // the cast. With 4 entries, an input of 0.5 (5 V) gives floor(1.5 + 0.5) = 2, whose window then
  // runs from 0.417 to 0.833.
  const float f = std::floor(static_cast<float>(n - 1) * x + 0.5f);
  const auto i = static_cast<std::int32_t>(std::clamp(f, 0.0f, static_cast<float>(n - 1)));
  const std::int16_t v = values_[static_cast<std::size_t>(i)];
  // A second entry with the value already sent changes neither the output nor the window.
  if (v == current_) return;
  current_ = v;
  SendPinValue(time, Plug(voltage_to_enum::kListOut));
  // The window of the chosen entry; the outer entries are open towards their ends (also when the
  // input lies beyond them, so it does not re-run the choice at every sample).
  const float w = 1.0f / static_cast<float>(n);
  lower_ = i == 0 ? -voltage_to_enum::kOpenEnd : static_cast<float>(i) * w - w / 3.0f;
  upper_ = i == n - 1 ? voltage_to_enum::kOpenEnd : static_cast<float>(i + 1) * w + w / 3.0f;
}

}  // namespace quillon
