#pragma once
// The process-wide file version of the project being read. Document classes gate their fields on
// it while they load; it is the current version whenever no project is loading. Loads run one at
// a time (GUI thread); the value is atomic so that any thread may read it.

#include <cstdint>

namespace quillon {

inline constexpr std::int32_t kCurrentFileVersion = 120960;

std::int32_t LoadingFileVersion();
void SetLoadingFileVersion(std::int32_t version);

// Sets the version for the life of one load; the current version is back on every exit.
class LoadingFileVersionScope {
 public:
  explicit LoadingFileVersionScope(std::int32_t version) { SetLoadingFileVersion(version); }
  ~LoadingFileVersionScope() { SetLoadingFileVersion(kCurrentFileVersion); }
  LoadingFileVersionScope(const LoadingFileVersionScope&) = delete;
  LoadingFileVersionScope& operator=(const LoadingFileVersionScope&) = delete;
};

}  // namespace quillon
