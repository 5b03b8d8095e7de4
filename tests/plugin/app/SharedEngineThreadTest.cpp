// The engine as host calls on other threads reach it while a tick takes it away: a call that holds
// it keeps it from deletion past Retire, however long it is held up, and once it is retired no
// later call finds it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/master/QnAudioMaster.h"
#include "platform/threads/Locks.h"
#include "plugin/engine/SharedEngine.h"
#include "tests/support/FakeShell.h"

namespace quillon::test {
namespace {

TEST(SharedEngineThreadTest, AnEngineHeldByAHostCallOutlivesItsRetireAndThenGoes) {
  FakeShell shell;
  SharedEngine shared;
  auto engine = std::make_unique<QnAudioMaster>(48000.0f, &shell);
  shared.Publish(engine.get());
  std::atomic<bool> holding{false}, retired{false};
  float rate = 0.0f;
  // A host call held up (preempted, say) far longer than Retire waits for it.
  std::thread call([&] {
    const SharedEngine::Use use = shared.Acquire();
    holding.store(true);
    while (!retired.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rate = use.get()->SampleRate();  // freed memory here would be the sanitizers' report
  });
  ASSERT_TRUE(
      platform::WaitUntil([&] { return holding.load(); }, 2000, std::chrono::milliseconds(1)));
  shared.Retire(std::move(engine));
  EXPECT_FALSE(shared.Acquire()) << "a call after Retire found the engine";
  retired.store(true);
  call.join();
  EXPECT_EQ(rate, 48000.0f);
  // The next engine's retire finds the earlier one free and deletes both.
  auto next = std::make_unique<QnAudioMaster>(44100.0f, &shell);
  shared.Publish(next.get());
  EXPECT_TRUE(shared.Acquire());
  shared.Retire(std::move(next));
  EXPECT_FALSE(shared.Acquire());
}

}  // namespace
}  // namespace quillon::test
