// The DSP wrappers of older-SDK modules under a real audio master, with the test libraries of
// both generations, which log what reaches them.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/oldsdk/ug_plugin2.h"
#include "engine/queue/QueMessages.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info_Plugin.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace older_sdk_wrapper_test {

constexpr std::int32_t kIn = 0, kGain = 1, kOut = 2, kMidiIn = 3, kMidiOut = 4;

// One generation's library: its type in a registry of its own, and the log its modules write.
class Library {
 public:
  explicit Library(int generation)
      : path_(generation == 1 ? QUILLON_TEST_OLDER1 : QUILLON_TEST_OLDER2),
        id_(generation == 1 ? u"QN Older1 Gain" : u"QN Older2 Gain") {
    const std::u16string full = platform::Utf8ToUtf16(path_);
    registry_.LoadModuleFile(u"", full.substr(full.find_last_of(u'/') + 1), full);
    handle_ = dlopen(path_, RTLD_NOW);  // the registry's instance, so the same log
    ResetLog();
  }
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  std::unique_ptr<ug_plugin> Make() {
    auto* type = dynamic_cast<Module_Info_Plugin*>(registry_.FindInfo(id_));
    return std::unique_ptr<ug_plugin>(type ? dynamic_cast<ug_plugin*>(type->CreateDspObject())
                                           : nullptr);
  }
  std::vector<std::string> Log() {
    auto log = reinterpret_cast<const char* (*)()>(dlsym(handle_, "quillonTestLog"));
    std::vector<std::string> lines;
    std::istringstream in(log ? log() : "");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ResetLog() {
    if (auto reset = reinterpret_cast<void (*)()>(dlsym(handle_, "quillonTestResetLog"))) reset();
  }
  ::testing::AssertionResult Logged(const std::string& line) {
    const auto lines = Log();
    if (std::find(lines.begin(), lines.end(), line) != lines.end())
      return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return ::testing::AssertionFailure() << "\"" << line << "\" not in:\n" << all;
  }

 private:
  ScopedMessageBoxRecorder boxes_;  // the library's refused module tells the user once
  const char* path_;
  std::u16string id_;
  ModuleFactory registry_;
  void* handle_ = nullptr;
};

std::string Bits(float value) {
  std::int32_t word;
  std::memcpy(&word, &value, 4);
  return std::to_string(word);
}

// Audio through the gain and MIDI through to the output, in both generations. The first gets a
// new value as an event carrying state 1, the value and the pin; the second finds it in its
// variable already, takes it from its sample on, and gets value 0.
TEST(OlderSdkWrapper, BothGenerationsPlayAudioAndMidiAndTakeValuesTheirWay) {
  for (const int generation : {1, 2}) {
    Library library(generation);
    auto wrapper = library.Make();
    ASSERT_NE(wrapper, nullptr) << generation;
    ModuleBench bench(std::move(wrapper));
    bench.SetStatic(kIn, 0.25f);
    bench.SetValueText(kGain, "1");
    bench.SetValueText(kGain, "2", 150);
    bench.SendMidi(kMidiIn, {0x90, 60, 100}, 170);
    bench.Run(288);
    const std::vector<float>& out = bench.Output(kOut);
    EXPECT_FLOAT_EQ(out[10], 0.25f) << generation;
    EXPECT_FLOAT_EQ(out[200], 0.5f) << generation;
    if (generation == 2) {  // sample-accurate
      EXPECT_FLOAT_EQ(out[149], 0.25f);
      EXPECT_FLOAT_EQ(out[150], 0.5f);
    }
    EXPECT_EQ(bench.Midi(kMidiOut), (std::vector<SentMidi>{{170, {0x90, 60, 100}}})) << generation;
    const std::string value = generation == 1 ? Bits(2.0f) : "0";
    EXPECT_TRUE(library.Logged("E0 1 " + value + " 1")) << generation;
  }
}

// Open: sample rate, block size, outputs announced, then start. Out-of-range host opcodes
// answer 0 (and 22 in the first generation); the version is 121310, also through the pending
// wrapper while "main" runs.
TEST(OlderSdkWrapper, OpenOrderAndHostAnswers) {
  for (const int generation : {1, 2}) {
    Library library(generation);
    auto wrapper = library.Make();
    ASSERT_NE(wrapper, nullptr);
    if (generation == 1) {
      EXPECT_EQ(library.Log(), std::vector<std::string>{"main H24=121310"});
    }
    library.ResetLog();
    ModuleBench bench(std::move(wrapper), {.sampleRate = 48000.0f});
    bench.Run(96);
    const std::vector<std::string> log = library.Log();
    ASSERT_GE(log.size(), 4u) << generation;
    EXPECT_EQ(log[0], "D2 0 0 48000");
    EXPECT_EQ(log[1], "D3 0 96 0");
    EXPECT_EQ(log[2], "D0 0 1 0");
    EXPECT_EQ(log[3], "H99=0 H-1=0 H22=0 H24=121310");
    EXPECT_EQ(bench.States(kOut).front(), (StateAnnouncement{0, 1})) << generation;
  }
}

TEST(OlderSdkWrapper, SecondGenerationNeverGetsMidiOfFourBytesOrMore) {
  Library library(2);
  ModuleBench bench(library.Make());
  bench.SendMidi(kMidiIn, {0xF0, 0x7E, 0x01, 0x02, 0xF7}, 10);
  bench.SendMidi(kMidiIn, {0x80, 60, 0}, 20);
  bench.Run(96);
  std::vector<std::string> midi;
  for (const std::string& line : library.Log())
    if (line.starts_with("E2 ")) midi.push_back(line);
  EXPECT_EQ(midi, std::vector<std::string>{"E2 " + std::to_string(0x3C80) + " 0 0"});
  EXPECT_EQ(bench.Midi(kMidiOut), (std::vector<SentMidi>{{20, {0x80, 60, 0}}}));
}

// Host opcode 4 to an input pin queues the message to the module itself, as long as its status
// says; to an output it sends three bytes.
TEST(OlderSdkWrapper, HostMidiToAnInputIsAsLongAsItsStatusSays) {
  struct Case {
    std::intptr_t word;
    std::int32_t bytes;
  };
  const Case cases[] = {{0x05C3, 2}, {0x40D1, 2}, {0xF8, 1}, {0x647F90, 3}};
  for (const Case& c : cases) {
    Library library(1);
    ModuleBench bench(library.Make());
    bench.Run(96);
    auto& wrapper = static_cast<ug_plugin&>(bench.Module());
    const auto time = static_cast<std::intptr_t>(bench.Clock() + 5);
    EXPECT_EQ(wrapper.OnHostCall(oldsdk::kHostSendMidi, kMidiIn, c.word,
                                 reinterpret_cast<void*>(time), 0),
              0);
    bench.Run(96);
    const std::int32_t expected =
        static_cast<std::int32_t>(c.word) & static_cast<std::int32_t>((1u << (8 * c.bytes)) - 1);
    EXPECT_TRUE(library.Logged("E2 " + std::to_string(c.bytes) + " 3 " + std::to_string(expected)))
        << c.word;
  }
}

// Opcode 20: the first caller of a table name fills it (1), later ones read it (0); another
// plug-in instance has a table of its own.
TEST(OlderSdkWrapper, SharedTableIsFilledByItsFirstCallerInEachInstance) {
  Library library(2);
  ModuleBench first(library.Make());
  ModuleBench second(library.Make());
  float* a = nullptr;
  float* b = nullptr;
  float* c = nullptr;
  char name[] = "Older Test Table";
  auto call = [&name](ModuleBench& bench, float** out) {
    return static_cast<ug_plugin&>(bench.Module())
        .OnHostCall(oldsdk::kHostSharedTable, reinterpret_cast<std::intptr_t>(out), 16, name,
                    44100.0f);
  };
  EXPECT_EQ(call(first, &a), 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(call(first, &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(call(second, &c), 1);
  EXPECT_NE(c, a);
}

// Indices that name no pin are answered 0 and touch nothing; messages to the GUI are framed
// under the module's handle.
TEST(OlderSdkWrapper, HostCallsCheckTheirPinAndFrameGuiMessages) {
  Library library(2);
  ModuleBench bench(library.Make());
  bench.Run(96);
  auto& wrapper = static_cast<ug_plugin&>(bench.Module());
  for (const std::int32_t opcode :
       {oldsdk::kHostSendPin, oldsdk::kHostIsConnected, oldsdk::kHostRefreshText,
        oldsdk::kHostSendMidi, oldsdk::kHostSampleBuffer, oldsdk::kHostSetText})
    for (const std::intptr_t index : {-1, 6, 1 << 20})
      EXPECT_EQ(wrapper.OnHostCall(opcode, index, 0, const_cast<char*>("x"), 0), 0) << opcode;
  EXPECT_NE(wrapper.OnHostCall(oldsdk::kHostSampleBuffer, kOut, 0, nullptr, 0), 0);
  EXPECT_EQ(wrapper.OnHostCall(oldsdk::kHostPinCount, 0, 0, nullptr, 0), 6);
  EXPECT_EQ(wrapper.OnHostCall(oldsdk::kHostInputCount, 0, 0, nullptr, 0), 4);
  bench.GuiMessages();
  char bytes[] = "abc";
  wrapper.OnHostCall(oldsdk::kHostSendToGui, 3, 7, bytes, 0);
  const std::vector<GuiMessage> messages = bench.GuiMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, kMsgSdk);
  EXPECT_EQ(messages[0].handle, wrapper.Handle());
  EXPECT_EQ(messages[0].payload,
            (std::vector<std::uint8_t>{7, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
}

// An "sdk" message from the GUI reaches the addressed module with opcode 12; one larger than
// the wrapper takes, or whose size overstates its bytes, does not.
TEST(OlderSdkWrapper, GuiMessagesReachTheModuleWithinTheirSize) {
  Library library(2);
  ModuleBench bench(library.Make());
  bench.Run(96);
  auto& wrapper = bench.Module();
  bench.Engine().RegisterHandle(&wrapper, -77);
  auto message = [](std::int32_t id, std::int32_t size, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> payload(8);
    std::memcpy(payload.data(), &id, 4);
    std::memcpy(payload.data() + 4, &size, 4);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return payload;
  };
  bench.Shell().PostToDsp(-77, kMsgSdk, message(9, 3, {'x', 'y', 'z'}));
  bench.Shell().PostToDsp(-77, kMsgSdk, message(10, 100, {'s', 'h', 'o', 'r', 't'}));
  bench.Shell().PostToDsp(-77, kMsgSdk,
                          message(11, ug_plugin::kMaxGuiMessage + 1,
                                  std::vector<std::uint8_t>(ug_plugin::kMaxGuiMessage + 1, 'a')));
  bench.Shell().ServiceGuiToDspQueue();
  std::vector<std::string> received;
  for (const std::string& line : library.Log())
    if (line.starts_with("sdk ")) received.push_back(line);
  EXPECT_EQ(received, std::vector<std::string>{"sdk 9 xyz"});
}

// A text pin's value reaches the module as an 8-bit copy before the event that announces it.
TEST(OlderSdkWrapper, TextPinIsCopiedBeforeItsEvent) {
  Library library(2);
  ModuleBench bench(library.Make());
  bench.SetValueText(5, "caf\xc3\xa9", 30);
  bench.Run(96);
  EXPECT_TRUE(library.Logged("label caf\xc3\xa9"));
}

}  // namespace older_sdk_wrapper_test
}  // namespace
}  // namespace quillon::test
