#pragma once
// Makes GUI pins by datatype: GuiPinFactoryTable (datatype) answers the factory of its value type
// (0 and 8 int32, 1 text, 3 double, 4 bool, 6 float, 10 blob), or null for 2, 5, 7, 9 and any
// datatype outside 0..10, which have no GUI pin. CreatePin (direction, polyphonic) makes a
// per-voice output or input, or a single-value output (holding T's default) or input (on T's null
// feature); the caller owns it. The factories live as long as the library. GUI thread only.

#include <cstdint>
#include <memory>

#include "panel/pins/IGuiPin.h"

namespace quillon {

class ClassFactory {
 public:
  virtual ~ClassFactory() = default;
  virtual std::unique_ptr<IGuiPin> CreatePin(std::int32_t direction, bool polyphonic) const = 0;
};

const ClassFactory* GuiPinFactoryTable(std::int32_t datatype);

}  // namespace quillon
