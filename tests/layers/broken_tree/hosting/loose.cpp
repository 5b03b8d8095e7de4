// A source outside every part of hosting.
#include "platform/os/Library.h"
