#pragma once
// Execution ranks of the modules of a DSP graph: a module ranks one above the highest rank of the
// modules it feeds, 200 more when it runs early (runsEarly); the run list runs higher ranks
// first, so every driver runs before what it drives. Both walks are iterative: a chain of any depth
// costs heap, not stack.
//
// GUI thread, while the graph is built and the engine is stopped.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/module/FeedbackTrace.h"

namespace quillon {

class ug_base;

inline constexpr std::int32_t kUnsorted = -1;
inline constexpr std::int32_t kBeingSorted = -2;
inline constexpr std::int32_t kRunsEarlyBonus = 200;

// Ranks `module` and every unranked module downstream of it; `maximum` takes the highest rank
// given. A loop met on the way is thrown as a FeedbackTrace (kind 1) once the walk is back at the
// module where it closes; a loop that closes on a module above `module` is returned instead.
std::optional<FeedbackTrace> CalcSortOrder(ug_base& module, std::int32_t& maximum);

// Ranks every module still unranked, each from the root source found by walking upstream through
// first wired inputs. Throws the FeedbackTrace of a loop; returns the highest rank.
std::int32_t SortModules(const std::vector<ug_base*>& modules);

}  // namespace quillon
