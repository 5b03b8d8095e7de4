/*
 * Serves sequential reads from an open disk file or a span of memory, and turns a module's file
 * name into a disk path. OpenProtectedDiskFile resolves the name first and opens exactly the path
 * that passed the check. That path is canonical, so the containment test sees where links really
 * lead.
 */
#include "engine/sdk3/ProtectedFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/master/IQnShellDsp.h"

namespace quillon {

namespace fs = std::filesystem;

ProtectedFile::ProtectedFile(platform::File file) : file_(std::move(file)) {}

ProtectedFile::ProtectedFile(std::span<const std::uint8_t> bytes) : memory_(bytes) {}

std::int32_t ProtectedFile::close() {
  // The object must come from new, and no member may be touched after this. The private destructor
  // keeps other code from deleting it or placing it on the stack.
  delete this;
  return qnsdk::kMpOk;
}

std::int64_t ProtectedFile::Length() const {
  return file_ ? file_->Size() : static_cast<std::int64_t>(memory_.size());
}

std::int32_t ProtectedFile::getSize(std::int32_t* size) {
  const std::int64_t length = Length();
  const bool fits = length >= 0 && length <= std::numeric_limits<std::int32_t>::max();
  // The size is written on failure too, so the caller does not keep a stale value.
  if (size) *size = fits ? static_cast<std::int32_t>(length) : 0;
  return fits ? qnsdk::kMpOk : qnsdk::kMpFail;
}

std::int32_t ProtectedFile::read(char* buffer, std::int32_t count) {
  if (count < 0 || (count > 0 && !buffer)) return qnsdk::kMpFail;
  if (count == 0) return qnsdk::kMpOk;
  std::int64_t got = 0;
  if (file_) {
    got = file_->Read(buffer, count);
  } else {
    // The position never passes the end, so this unsigned subtraction cannot wrap.
    const std::size_t left = memory_.size() - memoryPosition_;
    got = static_cast<std::int64_t>(std::min<std::size_t>(left, static_cast<std::size_t>(count)));
    std::memcpy(buffer, memory_.data() + memoryPosition_, static_cast<std::size_t>(got));
    memoryPosition_ += static_cast<std::size_t>(got);
  }
  // A short read still delivers its bytes and moves the position: with 10 left and 16 asked for,
  // 10 are copied and the call fails.
  return got == count ? qnsdk::kMpOk : qnsdk::kMpFail;
}

namespace {

// Splits at both kinds of slash and drops empty parts, so "a//b\c" gives a, b, c.
std::vector<std::u16string> NameComponents(const std::u16string& name) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\') {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

bool IsInside(const fs::path& file, const fs::path& folder) {
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return false;
  auto f = file.begin();
  // Compares whole components, so /data/set2 is not taken as inside /data/set, as a plain text
  // prefix would be. `file` must already be canonical, since only the folder is made so here.
  for (auto r = root.begin(); r != root.end(); ++r, ++f)
    if (f == file.end() || *f != *r) return false;
  // Something must remain after the root: the folder itself does not count as inside.
  return f != file.end();
}

}  // namespace

std::optional<fs::path> ResolveProtectedPath(IQnShellDsp& shell, const std::u16string& name) {
  // A colon anywhere, as in a drive prefix, rejects the name, and so does an empty name.
  const bool absolute = name.empty() || name.front() == u'/' || name.front() == u'\\' ||
                        name.find(u':') != std::u16string::npos;
  if (absolute) return std::nullopt;
  const std::vector<std::u16string> parts = NameComponents(name);
  if (parts.empty() ||
      std::ranges::any_of(parts, [](const std::u16string& p) { return p == u"." || p == u".."; }))
    return std::nullopt;
  fs::path resolved = platform::NativePath(shell.ResolveFilename(name, std::u16string()));
  // The folder the name went into: the resolved path without the name's own components.
  fs::path folder = resolved;
  // For "sub/a.wav" resolved to /p/sub/a.wav, two steps up give /p.
  for (std::size_t i = 0; i < parts.size(); ++i) folder = folder.parent_path();
  resolved = platform::FindIgnoringCase(resolved).value_or(resolved);
  std::error_code error;
  // Fails when the file does not exist, which also covers a case-insensitive search that found
  // nothing.
  const fs::path real = fs::canonical(resolved, error);
  if (error || !fs::is_regular_file(real, error)) return std::nullopt;
  if (IsInside(real, folder) || IsInside(real, platform::NativePath(shell.GetPluginDataFolder())))
    return real;
  return std::nullopt;
}

ProtectedFile* OpenProtectedDiskFile(IQnShellDsp& shell, const std::u16string& name) {
  const std::optional<fs::path> path = ResolveProtectedPath(shell, name);
  if (!path) return nullptr;
  platform::File file;
  if (!file.Open(*path, platform::FileMode::read)) return nullptr;
  return new ProtectedFile(std::move(file));
}

}  // namespace quillon
