#include "engine/container/ExecutionOrder.h"

#include <algorithm>
#include <unordered_set>

#include "engine/module/PlugConnection.h"
#include "engine/module/ug_base.h"

namespace quillon {
namespace {

// One module being ranked: where it is in its output wires and the highest rank seen so far.
struct Frame {
  ug_base* module;
  std::size_t plug = 0;
  std::size_t wire = 0;
  std::int32_t highest = -1;

  // The output wire the walk stands on, or null when every one has been seen.
  PlugConnection* Current() {
    const auto& plugs = module->Plugs();
    for (; plug < plugs.size(); ++plug, wire = 0) {
      const UPlug& p = *plugs[plug];
      if (p.IsOutput() && wire < p.connections.size()) return p.connections[wire];
    }
    return nullptr;
  }
};

void Finish(Frame& f, std::int32_t& maximum) {
  std::int32_t rank = f.highest + 1;
  if (f.module->Flags() & DspFlag::runsEarly) rank += kRunsEarlyBonus;
  f.module->SetSortOrder(rank);
  maximum = std::max(maximum, rank);
}

// The module reached by following first wired inputs upstream until a module has none or comes
// round again.
ug_base* RootSource(ug_base* module) {
  std::unordered_set<ug_base*> seen;
  while (seen.insert(module).second) {
    const auto& plugs = module->Plugs();
    const auto wired = std::find_if(plugs.begin(), plugs.end(), [](const auto& p) {
      return p->IsInput() && !p->connections.empty();
    });
    if (wired == plugs.end()) break;
    module = (*wired)->connections.front()->from->owner;
  }
  return module;
}

}  // namespace

std::optional<FeedbackTrace> CalcSortOrder(ug_base& start, std::int32_t& maximum) {
  std::vector<Frame> stack{Frame{&start}};
  start.SetSortOrder(kBeingSorted);
  std::optional<FeedbackTrace> trace;  // travelling back up the walk
  while (!stack.empty()) {
    Frame& f = stack.back();
    PlugConnection* wire = f.Current();
    if (trace) {
      // The wire this module followed led into the loop.
      trace->connections.push_back(wire);
      if (trace->connections.front()->to->owner == f.module) throw std::move(*trace);
      stack.pop_back();
      continue;
    }
    if (!wire) {
      Finish(f, maximum);
      stack.pop_back();
      continue;
    }
    ug_base& next = *wire->to->owner;
    if (next.SortOrder() == kBeingSorted) {
      trace.emplace(FeedbackTrace::kFeedbackLoop, wire);
      stack.pop_back();
    } else if (next.SortOrder() == kUnsorted) {
      next.SetSortOrder(kBeingSorted);
      stack.push_back(Frame{&next});  // `f` is not used past this point
    } else {
      f.highest = std::max(f.highest, next.SortOrder());
      ++f.wire;
    }
  }
  return trace;
}

std::int32_t SortModules(const std::vector<ug_base*>& modules) {
  std::int32_t maximum = -1;
  for (ug_base* module : modules) {
    if (module->SortOrder() >= 0) continue;
    if (auto trace = CalcSortOrder(*RootSource(module), maximum)) throw std::move(*trace);
  }
  return maximum;
}

}  // namespace quillon
