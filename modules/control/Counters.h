#pragma once
// The clocked logic modules: "Binary Counter" (B0..B7 show the low eight bits of an unbounded
// count), "Step Counter" and "Step Counter2" (one high output of any number, advancing on each
// clock and wrapping), "Decade Counter" (the same with ten outputs) and "Shift Register" (B0..B9,
// B0 the newest bit). Counting happens on the rising edge of "Clock"; a high "Reset" clears the
// count and blocks the counters' clocks (not the shift register's). "Binary Counter" and
// "Step Counter2" ignore a clock that is already high when the graph starts (time 0).
//
// Threads: as ug_logic_complex.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "modules/control/ug_logic_complex.h"

namespace quillon {

class ug_logic_Bin_Count : public ug_logic_complex {
 public:
  ug_base* Create() override { return new ug_logic_Bin_Count; }
  void ListInterface(PinList& pins) override;
  void Evaluate() override;

 private:
  bool clock_ = false;
  bool reset_ = false;
  std::uint32_t count_ = 0;
};

class ug_logic_counter : public ug_logic_complex {
 public:
  ug_base* Create() override { return new ug_logic_counter; }
  void ListInterface(PinList& pins) override;
  // The first output starts high.
  std::int32_t Open() override;
  void Evaluate() override;

 protected:
  // Whether a clock edge at the module's clock may count.
  virtual bool ClockCounts() const { return true; }

 private:
  std::int32_t steps_ = 0;  // the number of outputs
  std::int32_t count_ = 0;
  bool reset_ = false;
  bool clock_ = false;
};

class ug_logic_counter2 : public ug_logic_counter {
 public:
  ug_base* Create() override { return new ug_logic_counter2; }

 protected:
  bool ClockCounts() const override { return Clock() > 0; }
};

class ug_logic_decade : public ug_logic_counter {
 public:
  ug_base* Create() override { return new ug_logic_decade; }
  void ListInterface(PinList& pins) override;
};

class ug_logic_shift : public ug_logic_complex {
 public:
  ug_base* Create() override { return new ug_logic_shift; }
  void ListInterface(PinList& pins) override;
  void Evaluate() override;

 private:
  std::uint32_t register_ = 0;
  bool reset_ = false;
  bool input_ = false;
  bool clock_ = false;
};

}  // namespace quillon
