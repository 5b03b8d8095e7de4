/*
 * Registers the module that negates its samples, without module flags.
 */
#include "modules/control/ug_inverter.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_inverter, kInverterId, 0, 0, {});

}  // namespace quillon
