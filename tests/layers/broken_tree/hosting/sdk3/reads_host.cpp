// One hosting part standing on another out of order.
#include "hosting/vst2host/Vst2Host.h"
