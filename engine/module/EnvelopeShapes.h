#pragma once
// The segment lists of a panel-drawn envelope, handed from the envelope editor (GUI thread) to
// its "Multistage Env" modules (audio thread). The editor publishes each compiled list as the
// newest record; a module takes one use of the newest record when it opens or is told the shape
// changed, and gives its use back when it takes another or goes. A record is freed only when no
// module uses it and it is not among the two newest.
//
// Threads: Publish and FreeUnused on the GUI thread (one at a time); Acquire and Release on the
// audio thread, lock-free and without allocation.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/module/ModuleLink.h"

namespace quillon {

enum EnvNodeType : std::int32_t { kEnvNodePlain = 0, kEnvNodeSustain = 1, kEnvNodeEnd = 2 };

// One node: the level the segment ends at (1.0 = 10 V), its rate (level change per second, a
// magnitude) and its type.
struct env_node {
  float level = 0.0f;
  float rate = 0.0f;
  std::int32_t type = kEnvNodePlain;
};

// One published list: the nodes up to and including the first end node.
struct ug_env_seg_pointer {
  std::atomic<std::int32_t> useCount{0};
  std::vector<env_node> nodes;
};

class EnvelopeShapeList : public ModuleLink {
 public:
  // The end node an editor's list closes with, appended to a published list that has none.
  static constexpr env_node kClosingNode{0.0f, 10.0f, kEnvNodeEnd};

  // GUI thread: `nodes` becomes the newest record (cut after its first end node, closed with
  // kClosingNode when it has none); then FreeUnused.
  void Publish(std::vector<env_node> nodes);
  // GUI thread: frees the records that no module uses and that are not among the two newest.
  void FreeUnused();
  std::size_t RecordCount() const { return records_.size(); }

  // Audio thread: the newest record with one more use, or null when nothing is published.
  ug_env_seg_pointer* Acquire();
  // Audio thread: one use of `record` given back (null is ignored).
  static void Release(ug_env_seg_pointer* record);

 private:
  std::vector<std::unique_ptr<ug_env_seg_pointer>> records_;  // oldest first
  std::atomic<ug_env_seg_pointer*> newest_{nullptr};
  // Acquires under way: while one runs, its record may be read, so nothing is freed.
  std::atomic<std::int32_t> acquiring_{0};
};

}  // namespace quillon
