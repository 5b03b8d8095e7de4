#include "modules/signal/RectifierAndDenormals.h"

#include "registry/DspFactory.h"

namespace quillon {

QUILLON_REGISTER_DSP_FACTORY(u"Rectifier", ug_rectifier);
QUILLON_REGISTER_DSP_FACTORY(u"Denormal Detector", ug_denormal_detect);
QUILLON_REGISTER_DSP_FACTORY(u"Denormal Cleaner", ug_denormal_stop);

}  // namespace quillon
