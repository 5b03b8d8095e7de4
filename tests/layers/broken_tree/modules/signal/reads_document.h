// A module reaching into the document.
#include "document/modules/CUG.h"
