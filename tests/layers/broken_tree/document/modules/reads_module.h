// The document reaching into a DSP module.
#include "modules/signal/ug_clipper.h"
