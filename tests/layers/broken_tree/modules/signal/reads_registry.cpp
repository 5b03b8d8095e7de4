// A module reaching into the registry.
#include "registry/Module_Info.h"
