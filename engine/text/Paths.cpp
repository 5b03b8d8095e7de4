/*
 * Splits and joins paths as text, leaving the file test and the last component to the platform
 * layer. Both extension functions share one backward scan that ends at a separator, so a dot in a
 * folder name starts no extension. SplitPath strips the extension first, then takes the name from
 * what is left.
 */
#include "engine/text/Paths.h"

#include "engine/text/TextTransforms.h"
#include "platform/files/Files.h"

namespace quillon {
namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Index of the '.' that starts the extension, scanning down to `lowest`; npos at a separator.
std::size_t extensionDot(std::u16string_view path, std::size_t lowest) {
  // i drops before the body runs, so the scan covers size - 1 down to lowest, and an empty path
  // skips it.
  for (std::size_t i = path.size(); i-- > lowest;) {
    if (isSeparator(path[i])) return std::u16string_view::npos;
    if (path[i] == u'.') return i;
  }
  return std::u16string_view::npos;
}

}  // namespace

bool FileExists(std::u16string_view path) {
  if (path.find(u'\0') != std::u16string_view::npos) return false;
  return platform::FileExists(platform::NativePath(path));
}

std::u16string GetFileExtension(std::u16string_view path) {
  const std::size_t dot = extensionDot(path, 1);
  return dot == std::u16string_view::npos ? std::u16string() : ToLower(path.substr(dot + 1));
}

std::u16string StripExtension(std::u16string_view path) {
  const std::size_t dot = extensionDot(path, 0);
  return std::u16string(dot == std::u16string_view::npos ? path : path.substr(0, dot));
}

std::u16string FileNameFromPath(std::u16string_view path) {
  return platform::LastPathComponent(path);
}

void SplitPath(std::u16string_view path, std::u16string& folder, std::u16string& name,
               std::u16string& extension) {
  // Written before path is read again below, so path must not view the string passed as extension.
  extension = GetFileExtension(path);
  const std::u16string stripped = StripExtension(path);
  name = FileNameFromPath(stripped);
  // For "C:\x\a" the name is 1 of 6 characters, so the first 5 stay as the folder.
  folder = stripped.substr(0, stripped.size() - name.size());
}

std::u16string CombinePath(std::u16string_view folder, std::u16string_view file) {
  std::u16string combined(folder);
  if (!combined.empty() && !isSeparator(combined.back())) combined.push_back(u'\\');
  if (!file.empty() && isSeparator(file.front())) file.remove_prefix(1);
  return combined.append(file);
}

}  // namespace quillon
