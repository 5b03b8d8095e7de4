#include "engine/module/EnvelopeShapes.h"

#include <algorithm>

namespace quillon {

void EnvelopeShapeList::Publish(std::vector<env_node> nodes) {
  const auto end = std::find_if(nodes.begin(), nodes.end(),
                                [](const env_node& node) { return node.type == kEnvNodeEnd; });
  if (end == nodes.end())
    nodes.push_back(kClosingNode);
  else
    nodes.erase(end + 1, nodes.end());
  auto record = std::make_unique<ug_env_seg_pointer>();
  record->nodes = std::move(nodes);
  newest_.store(record.get());
  records_.push_back(std::move(record));
  FreeUnused();
}

void EnvelopeShapeList::FreeUnused() {
  // An acquire that read the newest record before the last publish may not have counted its use
  // yet: free nothing now, the next publish frees it.
  if (acquiring_.load() != 0) return;
  const auto keep = records_.end() - std::min<std::ptrdiff_t>(2, std::ssize(records_));
  records_.erase(std::remove_if(records_.begin(), keep,
                                [](const auto& record) { return record->useCount.load() == 0; }),
                 keep);
}

ug_env_seg_pointer* EnvelopeShapeList::Acquire() {
  acquiring_.fetch_add(1);
  ug_env_seg_pointer* record = newest_.load();
  if (record) record->useCount.fetch_add(1);
  acquiring_.fetch_sub(1);
  return record;
}

void EnvelopeShapeList::Release(ug_env_seg_pointer* record) {
  if (record) record->useCount.fetch_sub(1);
}

}  // namespace quillon
