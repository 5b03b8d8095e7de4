#pragma once
// The hidden inverter: the output is minus the input. No module type: a drum trigger makes one
// for a drum that only feeds summing adders, so that the drum's voice holds a module of its own.
//
// Threads: as ug_generic_1_1.

#include "modules/signal/ug_generic_1_1.h"

namespace quillon {

inline float Negate(float x) { return -x; }

class ug_inverter : public ug_sample_map<ug_inverter, &Negate> {};

}  // namespace quillon
