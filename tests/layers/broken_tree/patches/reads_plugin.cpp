// Layers below the plug-in reaching up into it.
#include "plugin/app/IAppOwner.h"
