/*
 * Registers both modules; their arithmetic is in the header, applied sample by sample.
 */
#include "modules/control/CeilFloor.h"

#include "engine/module/ModuleClass.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_math_floor, u"Floor", 511, 312, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_math_ceil, u"Ceil", 512, 312, ModuleFlag::onStructure);

}  // namespace quillon
