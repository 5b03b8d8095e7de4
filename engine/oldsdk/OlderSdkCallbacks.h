#pragma once
// The host callbacks handed to older-SDK libraries for their DSP parts, one per generation and
// shared by every module of it, and the process-wide module lock under which a first-generation
// "main" runs. Calls come on whatever thread the module makes them.

#include "engine/oldsdk/OlderSdk.h"

namespace quillon {

class ug_plugin;

namespace oldsdk {

// First generation: the wrapper is the descriptor's host slot, or while "main" runs (before that
// slot is written) the pending wrapper.
std::intptr_t HostCallback1(void* descriptor, std::int32_t opcode, std::intptr_t index,
                            std::intptr_t value, void* pointer, float option);
// Second generation: the wrapper is the descriptor's host slot; a descriptor that is not that
// wrapper's own is answered -1, except opcode 24.
std::intptr_t HostCallback2(void* descriptor, std::int32_t opcode, std::intptr_t index,
                            std::intptr_t value, void* pointer, float option);

// Runs "main" under the module lock with `wrapper` pending; its descriptor, or null (a throw from
// the library counts as null).
void* CallMainFor(MainFunction main, ug_plugin& wrapper);

}  // namespace oldsdk
}  // namespace quillon
