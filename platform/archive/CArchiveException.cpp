/*
 * Builds an archive error's message and keeps its cause, name and offset for the catcher.
 */
#include "platform/archive/CArchiveException.h"

namespace quillon::platform {
namespace {

// An empty name or detail drops its part: cause 3 at byte 12 gives "Archive: end of file at byte
// 12".
std::string Describe(CArchiveException::Cause cause, const std::string& fileName,
                     std::size_t offset, const std::string& detail) {
  std::string text = "Archive";
  if (!fileName.empty()) text += " \"" + fileName + "\"";
  text += ": ";
  text += CArchiveException::CauseName(cause);
  text += " at byte " + std::to_string(offset);
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

}  // namespace

// The base is built before the members, so Describe reads fileName before it is moved from.
CArchiveException::CArchiveException(Cause cause, std::string fileName, std::size_t offset,
                                     const std::string& detail)
    : std::runtime_error(Describe(cause, fileName, offset, detail)),
      cause_(cause),
      fileName_(std::move(fileName)),
      offset_(offset) {}

const char* CArchiveException::CauseName(Cause cause) {
  // Ordered by Cause number.
  static const char* const kNames[] = {"no error",    "damaged data",       "read-only archive",
                                       "end of file", "write-only archive", "bad index",
                                       "bad class",   "bad schema"};
  // A negative cause wraps to a huge index, so it gets the fallback too.
  const auto index = static_cast<std::size_t>(cause);
  return index < std::size(kNames) ? kNames[index] : "unknown error";
}

}  // namespace quillon::platform
