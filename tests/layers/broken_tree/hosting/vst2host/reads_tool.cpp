// The host library standing on a tool.
#include "tools/offline/Render.h"
