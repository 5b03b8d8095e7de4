// The panel reaching into a DSP module.
#include "modules/control/ug_midi_device.h"
