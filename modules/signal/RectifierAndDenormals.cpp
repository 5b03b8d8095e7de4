/*
 * Registers the header's three sample maps as modules; the per-sample work stays in the functions
 * given to the ug_sample_map template.
 */
#include "modules/signal/RectifierAndDenormals.h"

#include "engine/module/ModuleClass.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_rectifier, u"Rectifier", 451, 303, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_denormal_detect, u"Denormal Detector", 505, 150,
                        ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_denormal_stop, u"Denormal Cleaner", 504, 150, ModuleFlag::onStructure);

}  // namespace quillon
