#pragma once
// The plug-in a benchmark loads: the one built beside it (QUILLON_PLUGIN, set by its target), or
// another build named by QUILLON_BENCH_PLUGIN, for comparing two builds in turn.

#include <cstdlib>

namespace quillon::bench {

inline const char* PluginBuild() {
  const char* other = std::getenv("QUILLON_BENCH_PLUGIN");
  return other ? other : QUILLON_PLUGIN;
}

}  // namespace quillon::bench
