// A tool standing on a test fixture.
#include "tests/support/InProcessHost.h"
