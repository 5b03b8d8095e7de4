#pragma once
// "Voltage To List": a control voltage picks an entry of an enum list (0 V the first, 10 V the
// last, evenly divided) and "List Out" sends the entry's value at the sample where the choice
// changes. A window of a third of an entry's width on each side keeps a noisy voltage near a
// boundary from flickering. The first choice after Open is always sent; an empty list sends
// nothing.
//
// The list is the enum list of what "List Out" is wired to, taken from the module's description
// when the graph is built (SetupFromDescription); other builders hand it over with SetListText
// before Open.
// Threads: construction, SetListText and Open on the GUI thread while the graph is built; the
// rest on the audio thread, without allocation.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_voltage_to_enum : public ug_base {
 public:
  ug_voltage_to_enum();

  ug_base* Create() override { return new ug_voltage_to_enum; }
  // The clone gets the list text.
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;
  void ListInterface(PinList& pins) override;
  // The list of "List Out": empty while it is unwired.
  void OnDescription(const ModuleDescription& description) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  void SetListText(std::u16string text) { listText_ = std::move(text); }
  const std::u16string& ListText() const { return listText_; }

  // Process function: a choice wherever the input leaves the current entry's window.
  void Scan(std::int32_t offset, std::int32_t count);

 private:
  // Chooses the entry for input `x` (signal units) and sends its value at `time` if it changed.
  void SetFromValue(std::int64_t time, float x);

  float* in_ = nullptr;
  float lower_ = 1.0e8f;
  float upper_ = 1.0e8f;
  std::int16_t current_ = 0;
  std::vector<std::int16_t> values_;
  std::u16string listText_;
};

}  // namespace quillon
