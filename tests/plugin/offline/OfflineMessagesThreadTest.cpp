// What the DSP side tells the user reaches messages.log while a host renders offline, which never
// gives the plug-in's GUI a tick: on record before the host closes the plug-in, once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {
namespace offline_messages_test {

constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kText = 1, kDouble = 3, kBool = 4, kAudio = 5;

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A project whose module tells the user something once it runs, and a piece of that text.
struct MessageCase {
  const char* name;
  std::function<void(PlayThroughParts&)> module;
  std::string text;
};

class OfflineMessagesThreadTest : public PlayThroughTest,
                                  public testing::WithParamInterface<MessageCase> {};

TEST_P(OfflineMessagesThreadTest, TheMessageIsInTheLogOnceWithoutAnyIdleCall) {
  const MessageCase& c = GetParam();
  const std::filesystem::path plugin = Bundle(c.module, c.name);
  const std::filesystem::path log = folder_ / c.name / "messages.log";
  InProcessHost host({.sampleRate = 44100.0, .blockSize = 512});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  // Faster than real time, as an offline render: blocks only, no idle call.
  for (int b = 0; b < 40; ++b) {
    AudioBlock block = host.makeBlock(512);
    host.run(block);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ReadText(log).find(c.text) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Occurrences(ReadText(log), c.text), 1u) << ReadText(log);
  host.close();
  EXPECT_EQ(Occurrences(ReadText(log), c.text), 1u) << ReadText(log);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, OfflineMessagesThreadTest,
    testing::Values(
        // A "Wave Player" whose file is missing refuses it on the audio thread.
        MessageCase{"MissingFile",
                    [](PlayThroughParts& p) {
                      ModuleRecord& m = p.Add(u"Wave Player",
                                              {{u"Gate", kIn, kAudio, 0x1, u"10"},
                                               {u"Pitch Shift", kIn, kAudio, 0x1, u"5"},
                                               {u"Left Out", kOut, kAudio},
                                               {u"Right Out", kOut, kAudio},
                                               {u"File Name", kIn, kText, 0x10, u"Wavefile"}},
                                              u"Player");
                      p.Store(*m.plugs[4], u"missing.wav");
                      p.Wire(*m.plugs[2], *p.after.plugs[0]);
                    },
                    "Can't open: missing.wav"},
        // "Play Wavefile" asks for a player this plug-in does not have: the recorder says so.
        MessageCase{"PlayWavefile",
                    [](PlayThroughParts& p) {
                      ModuleRecord& m = p.Add(u"Wave Recorder",
                                              {{u"Left (Mono)", kIn, kAudio, 0x200},
                                               {u"Right", kIn, kAudio, 0x200},
                                               {u"File Name", kIn, kText, 0x10, u"Wavefile"},
                                               {u"Format", kIn, kEnum, 0x40000, u"0"},
                                               {u"Time Limit", kIn, kDouble, 0x40000, u"4"},
                                               {u"Play Wavefile", kIn, kBool, 0x40000, u"0"},
                                               {u"Report Stats", kIn, kBool, 0x40000, u"0"}},
                                              u"Recorder");
                      p.Store(*m.plugs[2], u"take.wav");
                      p.Store(*m.plugs[5], u"1");
                      p.Wire(*p.thru.plugs[1], *m.plugs[0]);
                    },
                    "\"Play Wavefile\" is not available in this plug-in"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace offline_messages_test
}  // namespace
}  // namespace quillon::test
