// The hand-over of SoundFont banks between a document (GUI thread) and a DSP object (audio
// thread): banks loaded and published on one thread while the other takes and gives back holds
// and reads the held bank's samples and zones. The reading thread never waits and never frees;
// a bank goes on the publishing thread once nobody holds it. (ThreadSanitizer checks the rest.)
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/soundfont/SoundFontLink.h"
#include "tests/support/SoundFontFiles.h"

namespace quillon::test {
namespace {
namespace sf_link_thread_test {

TEST(SoundFontLinkThreadTest, BanksPublishedWhileTheAudioSideReadsThemAreFreedOnlyWhenLetGo) {
  const RiffBytes file = SoundFontFile(OneSineBank());
  SoundFontLink link;
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> reads{0};
  std::thread audio([&] {
    SoundFontLink::Hold* held = nullptr;
    std::int64_t sum = 0;
    while (!done.load()) {
      SoundFontLink::Hold* next = link.Acquire();
      SoundFontLink::Release(held);
      held = next;
      if (!held) continue;
      SoundFontBank& bank = *held->bank;
      bank.SetChannelBank(0, 0);
      bank.SetChannelProgram(0, 0);
      if (const auto zone = bank.FindZone(0, 60, 100)) sum += (*zone)[0];
      for (const std::int16_t s : bank.Samples()) sum += s;
      reads.fetch_add(1);
    }
    SoundFontLink::Release(held);
    EXPECT_GE(sum, 0);
  });
  bool loaded = true;
  for (int n = 0; n < 200 || reads.load() < 50; ++n) {
    auto bank = std::make_unique<SoundFontBank>();
    loaded = loaded && !bank->Load(file);
    link.Publish(n % 7 == 6 ? nullptr : std::move(bank));
  }
  done.store(true);
  audio.join();
  EXPECT_TRUE(loaded);
  EXPECT_GE(link.BankCount(), 1u);  // the last one published is current
  link.Publish(nullptr);
  link.Publish(nullptr);
  EXPECT_EQ(link.BankCount(), 0u);  // nobody holds any: all freed here
}

}  // namespace sf_link_thread_test
}  // namespace
}  // namespace quillon::test
