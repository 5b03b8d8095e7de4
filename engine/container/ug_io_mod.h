#pragma once
// The DSP twin of a structure's input/output connector ("IO Mod"). Its pins are made one per
// document plug and paired with the structure's outer pins; the structure takes them out of the
// signal path before the graph runs, so the module carries no signal. It sleeps from Open on, after
// sending once the output values set while the graph was built.
//
// Threads: construction and Open on the GUI thread; the notification event on the audio thread.

#include <cstdint>

#include "engine/module/ug_base.h"

namespace quillon {

class ug_io_mod : public ug_base {
 public:
  ug_io_mod();

  ug_base* Create() override { return new ug_io_mod; }
  // One pin, the auto-duplicating "Spare" that stands for the connections outside.
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
};

}  // namespace quillon
