#pragma once
// The logic gates. "AND Gate", "OR Gate", "XOR Gate", "NAND Gate" and "NOR Gate" take any number
// of inputs (the "Input" pin duplicates itself per wire: plugs from index 1; plug 0 is "Output");
// "NOT Gate" has one. Every input goes through the Schmitt trigger of LogicLevels.h; the output
// is 5 V or 0 V, changes at the exact sample where an input crosses a threshold (all inputs of
// that sample are read first, so the output changes at most once a sample) and each change is
// announced one-off at its sample. The first output is announced when the module opens (NAND and
// NOR start at 5 V); a gate without inputs gives its truth for none (AND and NOR high). Without a
// streaming input a gate sleeps one block after its last change.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread, without allocation.

#include <cstdint>
#include <vector>

#include "engine/module/ModuleClass.h"
#include "modules/control/ug_logic_complex.h"
#include "modules/signal/ug_generic_1_1.h"

namespace quillon {

class ug_logic_gate : public ug_logic_complex {
 public:
  void ListInterface(PinList& pins) override;
  // Levels all low; the output takes the truth of that at once.
  std::int32_t Open() override;
  void Evaluate() override;

  // True for `high` high levels of `inputs` inputs.
  virtual bool TruthFunction(std::int32_t high, std::int32_t inputs) const = 0;

 private:
  std::vector<std::uint8_t> levels_;
};

// A gate whose truth is Truth(high levels, inputs).
template <class Module, bool (*Truth)(std::int32_t, std::int32_t)>
class ug_logic_truth : public ug_logic_gate {
 public:
  ug_base* Create() override { return new Module; }
  bool TruthFunction(std::int32_t high, std::int32_t inputs) const override {
    return Truth(high, inputs);
  }
};

inline bool AllHigh(std::int32_t high, std::int32_t n) { return high == n; }
inline bool AnyHigh(std::int32_t high, std::int32_t) { return high > 0; }
inline bool OddHigh(std::int32_t high, std::int32_t) { return (high & 1) != 0; }
inline bool AnyLow(std::int32_t high, std::int32_t n) { return high < n; }
inline bool NoneHigh(std::int32_t high, std::int32_t) { return high == 0; }

class ug_logic_AND : public ug_logic_truth<ug_logic_AND, AllHigh> {};
class ug_logic_OR : public ug_logic_truth<ug_logic_OR, AnyHigh> {};
class ug_logic_XOR : public ug_logic_truth<ug_logic_XOR, OddHigh> {};
class ug_logic_NAND : public ug_logic_truth<ug_logic_NAND, AnyLow> {};
class ug_logic_NOR : public ug_logic_truth<ug_logic_NOR, NoneHigh> {};

// "NOT Gate": "Signal in" to "Signal Out", inverted. The output starts at 5 V (input low).
class ug_logic_not : public ug_generic_1_1 {
 public:
  ug_base* Create() override { return new ug_logic_not; }
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  // Writes the output up to each crossing, evaluating there.
  void ProcessBlock(std::int32_t offset, std::int32_t count) override;

  // Timed call.
  void AnnounceOutput();

 private:
  // The input level from the current sample; a change flips the output at the module's clock.
  void Evaluate();

  bool level_ = false;
  float value_ = 0.5f;
  std::int32_t inputState_ = kStateStatic;
};

}  // namespace quillon
