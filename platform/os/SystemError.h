#pragma once
// The operating system's own text for an error number, for the messages that show "the
// system's error text". UTF-8. Any thread.

#include <string>

namespace quillon::platform {

std::string SystemErrorText(int errorNumber);

// The text of errno as it stands; read it right after the failing call.
std::string LastSystemErrorText();

}  // namespace quillon::platform
