#pragma once
// Play-through projects holding a structure set to oversample. Its settings are stored as the
// editor stores them: enum parameters of the enclosing patch manager, owned by the structure
// (host controls 23 "Oversampling/Rate" and 24 "Oversampling/Filter"). Test thread only.

#include <cstdint>
#include <functional>
#include <utility>

#include "tests/support/PlayThroughProjects.h"

namespace quillon::test {

// A filter of 0: the structure has no filter setting (its filter is then 4).
inline constexpr std::int32_t kNoFilterSetting = 0;

// The structure "Oversampled" inside the top structure, holding `inner` between its IO module's
// pins: its input drives the inner module's pin `innerIn`, whose pin `innerOut` is its output.
// With `publicRate`, its rate is a host-visible parameter, "Oversampling/Rate". Returns the outer
// input and output plugs.
std::pair<PlugRecord*, PlugRecord*> AddOversampledStructure(
    PlayThroughParts& p, ModuleRecord& inner, std::size_t innerIn, std::size_t innerOut,
    std::int32_t rate, std::int32_t filter, bool publicRate = false);

// Inside the top structure: "Oversampled", whose input is the host's and whose output feeds
// "After" (the right output), holding a "Denormal Cleaner" between its IO module's pins.
std::function<void(PlayThroughParts&)> WithOversampledStructure(std::int32_t rate,
                                                                std::int32_t filter,
                                                                bool publicRate = false);

}  // namespace quillon::test
