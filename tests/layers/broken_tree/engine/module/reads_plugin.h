// Layers below the plug-in reaching up into it.
#include "plugin/vst/QnVst.h"
