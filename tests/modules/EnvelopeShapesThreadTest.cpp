// The hand-over of envelope lists between the editor's thread and the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/module/EnvelopeShapes.h"

namespace quillon::test {
namespace {
namespace envelope_shapes_thread_test {

// The editor publishes lists while an audio thread takes and gives back uses of the newest and
// reads it: every list it reads is whole (each node carries its list's number), none is freed
// under it, and afterwards only the two newest remain.
TEST(EnvelopeShapesThreadTest, ListsReadOnTheAudioThreadStayWholeWhileTheEditorPublishes) {
  EnvelopeShapeList shapes;
  shapes.Publish({{0.0f, 1.0f, kEnvNodeEnd}});
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread audio([&] {
    ug_env_seg_pointer* held = nullptr;
    while (!done.load()) {
      ug_env_seg_pointer* next = shapes.Acquire();
      EnvelopeShapeList::Release(held);
      held = next;
      const float tag = held->nodes.front().level;
      for (const env_node& node : held->nodes)
        if (node.type != kEnvNodeEnd && node.level != tag) torn.fetch_add(1);
    }
    EnvelopeShapeList::Release(held);
  });
  for (int n = 1; n <= 3000; ++n) {
    const float tag = static_cast<float>(n);
    shapes.Publish(
        {{tag, 1.0f, kEnvNodePlain}, {tag, 2.0f, kEnvNodeSustain}, {tag, 3.0f, kEnvNodePlain}});
  }
  done.store(true);
  audio.join();
  shapes.FreeUnused();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(shapes.RecordCount(), 2u);
}

}  // namespace envelope_shapes_thread_test
}  // namespace
}  // namespace quillon::test
