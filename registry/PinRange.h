#pragma once
// Four numbers from a pin's metadata text; only the last two (the value range of the parameter
// made for the pin) are read by the system.

namespace quillon {

struct PinRange {
  double firstMaximum = 100;
  double firstMinimum = 0;
  double valueMaximum = 10;
  double valueMinimum = 0;

  bool operator==(const PinRange&) const = default;
};

}  // namespace quillon
