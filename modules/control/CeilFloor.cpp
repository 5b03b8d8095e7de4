#include "modules/control/CeilFloor.h"

#include "registry/DspFactory.h"

namespace quillon {

QUILLON_REGISTER_DSP_FACTORY(u"Floor", ug_math_floor);
QUILLON_REGISTER_DSP_FACTORY(u"Ceil", ug_math_ceil);

}  // namespace quillon
