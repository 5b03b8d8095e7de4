#include "engine/voices/VoiceTap.h"

#include "engine/module/PlugConnection.h"
#include "engine/module/ug_base.h"

namespace quillon {
namespace {

// Deeper chains of watchers than this (or a loop of them, which the sort refuses later) count as
// passing the voices on.
constexpr int kMaxDepth = 16;

bool IsTap(const ug_base& module, int depth) {
  if (!(module.Flags() & DspFlag::noVoiceMutes)) return false;
  if (depth > kMaxDepth) return false;
  for (const auto& pin : module.Plugs()) {
    if (!pin->IsOutput() || pin->datatype != kDtAudio) continue;
    for (const PlugConnection* c : pin->connections)
      if (!IsTap(*c->to->owner, depth + 1)) return false;
  }
  return true;
}

}  // namespace

bool IsVoiceTap(const ug_base& module) { return IsTap(module, 0); }

}  // namespace quillon
