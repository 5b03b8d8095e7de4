#pragma once
// What the registry's sources share for their messages: the error box, text from C strings that
// module libraries and XML may leave null, and the box for a module library that does not load.
// GUI thread, as the registry's writers.

#include <string>
#include <string_view>

#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"

namespace quillon {

inline void ShowRegistryError(std::u16string_view text) {
  platform::MessageBox(text, platform::MB_OK | platform::MB_ICONERROR);
}

// UTF-16 of a UTF-8 text; empty for null.
inline std::u16string WidenOrEmpty(const char* utf8) {
  return platform::Utf8ToUtf16(utf8 ? utf8 : "");
}

inline void ShowCantLoadModule(const std::string& loaderError, std::u16string_view path) {
  ShowRegistryError(u"Can't load Module:" + platform::Utf8ToUtf16(loaderError) + u". File: " +
                    std::u16string(path) + u".");
}

}  // namespace quillon
