#pragma once
// "Fixed Values": a bank of constant voltages. One auto-duplicating output pin; each output plug
// the document gives the module holds its own default text (volts), written into its block
// before the engine starts. Open announces every output once; the module then sleeps for good.
//
// Threads: Open on the GUI thread while the engine starts; nothing on the audio thread after the
// first block unless an event arrives.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_fixed_values : public ug_base {
 public:
  ug_base* Create() override { return new ug_fixed_values; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
};

}  // namespace quillon
