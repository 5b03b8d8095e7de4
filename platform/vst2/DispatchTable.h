#pragma once
// A dispatcher as a table: one small handler per opcode, looked up by number. Unknown opcodes
// have no handler. Used by AudioEffect and AudioEffectX; thread as the dispatcher's caller.

#include "platform/vst2/Opcodes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillon::vst2 {

struct DispatchArgs {
  std::int32_t index;
  std::intptr_t value;
  void* ptr;
  float opt;
};

template <class Effect>
using DispatchHandler = std::intptr_t (*)(Effect& effect, const DispatchArgs& args);

template <class Effect>
struct DispatchEntry {
  std::int32_t opcode;
  DispatchHandler<Effect> handler;
};

template <class Effect>
using DispatchTable = std::array<DispatchHandler<Effect>, kNumEffectOpcodes>;

template <class Effect, std::size_t N>
constexpr DispatchTable<Effect> makeDispatchTable(const DispatchEntry<Effect> (&entries)[N]) {
  DispatchTable<Effect> table{};
  for (const auto& entry : entries) table[static_cast<std::size_t>(entry.opcode)] = entry.handler;
  return table;
}

// The handler for `opcode`, or null when the table has none.
template <class Effect>
constexpr DispatchHandler<Effect> findHandler(const DispatchTable<Effect>& table,
                                              std::int32_t opcode) {
  if (opcode < 0 || opcode >= kNumEffectOpcodes) return nullptr;
  return table[static_cast<std::size_t>(opcode)];
}

}  // namespace quillon::vst2
