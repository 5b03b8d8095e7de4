/*
 * Registers the scope module and declares its two linear audio inputs, with no processing of its
 * own.
 */
#include "modules/signal/ug_scope.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_scope, u"Scope", 463, 32829,
                        ModuleFlag::onStructure | ModuleFlag::onPanel);

void ug_scope::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal A").Default(u"0").Linear();
  pins.AudioIn(u"Signal B").Default(u"0").Linear();
}

}  // namespace quillon
