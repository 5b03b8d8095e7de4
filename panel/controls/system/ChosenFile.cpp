/*
 * Gives the reason a chosen path is refused, or an empty string if it passes. Checks on the text
 * come first, so the file system is asked only about absolute paths without dot steps.
 */
#include "panel/controls/system/ChosenFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/text/TextCodec.h"

namespace quillon {

namespace {

bool HasControlCharacter(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

// Compares whole steps, so "/a/../b" is caught but "/a..b" is not.
bool HasDotStep(const std::filesystem::path& path) {
  return std::any_of(path.begin(), path.end(),
                     [](const std::filesystem::path& step) { return step == "." || step == ".."; });
}

}  // namespace

std::u16string RefuseChosenFile(std::u16string_view answer, FileUse use) {
  if (answer.empty()) return u"it is empty";
  if (HasControlCharacter(answer)) return u"it holds control characters";
  const std::filesystem::path path(platform::Utf16ToUtf8(answer));
  if (!path.is_absolute()) return u"it is not an absolute path";
  if (HasDotStep(path)) return u"it steps through \".\" or \"..\"";
  // With an error code these queries answer false instead of throwing, so a path that cannot be
  // examined is refused as missing.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return u"it is a folder";
  if (use == FileUse::open) {
    if (!std::filesystem::is_regular_file(path, error)) return u"there is no such file";
  } else if (!std::filesystem::is_directory(path.parent_path(), error)) {
    return u"its folder is not there";
  }
  return {};
}

}  // namespace quillon
