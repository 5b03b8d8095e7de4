#include "platform/os/SystemError.h"

#include <cerrno>
#include <cstring>

namespace quillon::platform {

std::string SystemErrorText(int errorNumber) {
  char buffer[256];
  // The GNU strerror_r answers either the buffer or a static text; both are thread-safe.
  return strerror_r(errorNumber, buffer, sizeof buffer);
}

std::string LastSystemErrorText() { return SystemErrorText(errno); }

}  // namespace quillon::platform
