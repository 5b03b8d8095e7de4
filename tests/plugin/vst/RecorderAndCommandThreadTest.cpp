// "MIDI Recorder" and "OS Command" in projects played through quillon.so in the in-process host:
// the recorder writes the host's MIDI into the plug-in's data folder, whatever folder the project
// names, and an outside reader (python3-mido) reads the take as played; the command starts a
// program of the plug-in's folder once per rise of its trigger, with its arguments as a list and
// that folder as its working folder, and the log names each start; a command that a text control
// feeds never runs; the instance's bound of ten starts a second holds across engine rebuilds and
// for many modules on a fast trigger, whose skipped starts the log counts once a second; a command
// that never ends runs at most ten times at once, across instances closed and made again; a
// command never stays a zombie of the host, even once the plug-in is unloaded; a command that
// reads the terminal of a host started from one is never stopped for it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads/Locks.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/OutsideMidiReader.h"
#include "tests/support/PatchManagerRecord.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TerminalChild.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::recorder_projects {
namespace {

constexpr std::int32_t kIn = 0, kText = 1, kAudio = 5;
constexpr std::int32_t kFrames = 512;
constexpr double kRate = 44100.0;

// "mark.sh" in `folder`: appends its working folder and arguments, '|'-separated, to "marker"
// as one line in one write, so that runs at the same time do not interleave.
std::filesystem::path WriteMarkScript(const std::filesystem::path& folder) {
  const std::filesystem::path marker = folder / "marker";
  std::ofstream(folder / "mark.sh")
      << "#!/bin/sh\nline=\"$(pwd)\"\nfor a in \"$@\"; do line=\"$line|$a\"; done\n"
      << "printf '%s\\n' \"$line\" >> '" << marker.string() << "'\n";
  std::filesystem::permissions(folder / "mark.sh", std::filesystem::perms::owner_all);
  return marker;
}

// The index of the pin `name` of the registered type `id`.
std::size_t PinIndex(const std::u16string& id, const std::u16string& name) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(id);
  std::size_t index = 0;
  for (const auto& [n, pin] : type->Plugs()) {
    if (pin->NameRef() == name) return index;
    ++index;
  }
  ADD_FAILURE() << "no such pin";
  return 0;
}

class RecorderAndCommandThreadTest : public PlayThroughTest {};

// Notes over several host blocks and a burst of 200 controllers in one block, recorded from engine
// start to the host closing the plug-in; the project's "..\" leads nowhere outside the data folder.
TEST_F(RecorderAndCommandThreadTest, TheRecorderWritesTheHostsMidiIntoTheDataFolder) {
  auto recorder = [](PlayThroughParts& p) {
    ModuleRecord& m = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Recorder");
    p.Store(*m.plugs[0], u"..\\take1");
    p.Wire(p.midiIn, *m.plugs[1]);
  };
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(Bundle(recorder, "Rec")))
      << host.error() << ReadText(folder_ / "Rec" / "messages.log");
  host.start();
  std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> played;  // sample time, bytes
  for (std::int64_t b = 0; b < 40; ++b) {
    std::vector<MidiEvent> events;
    if (b % 4 == 1)
      events.push_back(
          {100,
           {static_cast<std::uint8_t>(0x90 | (b % 16)), static_cast<std::uint8_t>(40 + b), 90}});
    if (b % 4 == 3)
      events.push_back({7,
                        {static_cast<std::uint8_t>(0x80 | ((b - 2) % 16)),
                         static_cast<std::uint8_t>(38 + b), 0}});
    if (b == 20)
      for (int i = 0; i < 200; ++i)
        events.push_back({i * 2, {0xB5, 1, static_cast<std::uint8_t>(i % 128)}});
    for (const MidiEvent& e : events) played.push_back({b * kFrames + e.deltaFrames, e.bytes});
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block, events);
  }
  host.close();

  EXPECT_FALSE(std::filesystem::exists(folder_ / "take1.mid"));
  const OutsideMidiFile file = ReadWithOutsideReader(folder_ / "Rec" / "take1.mid");
  ASSERT_TRUE(file.read) << file.error;
  EXPECT_EQ(file.format, 0);
  EXPECT_EQ(file.tracks, 1);
  EXPECT_EQ(file.framesPerSecond * file.ticksPerFrame, 1000);  // a tick a millisecond
  std::vector<std::string> expected;
  std::int64_t previousMs = 0;
  for (const auto& [time, bytes] : played) {
    const std::int64_t ms = time * 1000 / static_cast<std::int64_t>(kRate);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X %02X %02X", bytes[0], bytes[1], bytes[2]);
    expected.push_back(std::to_string(ms - previousMs) + " " + hex);
    previousMs = ms;
  }
  expected.push_back("0 end_of_track");
  EXPECT_EQ(file.events, expected);
}

// The trigger is the host's input through "Thru": silent, 5 V, silent, 5 V blocks give two rises.
TEST_F(RecorderAndCommandThreadTest, TheCommandRunsFromThePluginFolderOncePerRise) {
  const std::filesystem::path marker = WriteMarkScript(folder_.Path());
  auto command = [](PlayThroughParts& p) {
    ModuleRecord& m =
        p.Add(u"OS Command", {{u"Trigger in", kIn, kAudio, 0, u"0"}, {u"Command", kIn, kText}},
              u"Command");
    p.Store(*m.plugs[1], u"mark.sh \"two words\" ;ls");
    p.Wire(*p.thru.plugs[1], *m.plugs[0]);
  };
  const std::filesystem::path hostFolder = std::filesystem::current_path();
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(Bundle(command, "Cmd")))
      << host.error() << ReadText(folder_ / "Cmd" / "messages.log");
  host.start();
  for (const float level : {0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f}) {
    AudioBlock block = host.makeBlock(kFrames);
    std::fill(block.inputs[0].begin(), block.inputs[0].end(), level);
    host.run(block);
  }
  host.close();
  const std::string run = folder_.Path().string() + "|two words|;ls";
  EXPECT_TRUE(platform::WaitUntil([&] { return Lines(marker).size() >= 2; }, 2000,
                                  std::chrono::milliseconds(5)));
  EXPECT_EQ(Lines(marker), (std::vector<std::string>{run, run}));
  EXPECT_EQ(std::filesystem::current_path(), hostFolder);
  const std::string log = ReadText(folder_ / "Cmd" / "messages.log");
  EXPECT_NE(
      log.find("OS Command started \"mark.sh \"two words\" ;ls\" in " + folder_.Path().string()),
      std::string::npos)
      << log;
}

// 40 "OS Command" modules of one instance rising together three times share one bound: a burst
// of ten starts, then ten a second, in all; the log counts what each skipped.
TEST_F(RecorderAndCommandThreadTest, FortyCommandsOfOneInstanceStartAtMostTenASecondInAll) {
  constexpr int kModules = 40;
  const std::filesystem::path marker = WriteMarkScript(folder_.Path());
  auto commands = [](PlayThroughParts& p) {
    for (int i = 0; i < kModules; ++i) {
      ModuleRecord& m =
          p.Add(u"OS Command", {{u"Trigger in", kIn, kAudio, 0, u"0"}, {u"Command", kIn, kText}},
                u"Command");
      p.Store(*m.plugs[1], u"mark.sh");
      p.Wire(*p.thru.plugs[1], *m.plugs[0]);
    }
  };
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(Bundle(commands, "Many")))
      << host.error() << ReadText(folder_ / "Many" / "messages.log");
  const auto start = std::chrono::steady_clock::now();
  host.start();
  for (const float level : {0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f}) {
    AudioBlock block = host.makeBlock(kFrames);
    std::fill(block.inputs[0].begin(), block.inputs[0].end(), level);
    host.run(block);
  }
  host.close();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::vector<std::string> log = Lines(folder_ / "Many" / "messages.log");
  std::size_t started = 0, skipped = 0;
  for (const std::string& line : log) {
    started += line.find("OS Command started \"mark.sh\"") != std::string::npos;
    if (const auto at = line.find("OS Command skipped "); at != std::string::npos)
      skipped += std::stoul(line.substr(at + 19));
  }
  const auto bound = static_cast<std::size_t>(10 + 10 * std::ceil(seconds));
  EXPECT_GE(started, 10u);
  EXPECT_LE(started, bound) << seconds << " s";
  EXPECT_EQ(started + skipped, 3u * kModules);
  EXPECT_TRUE(platform::WaitUntil([&] { return Lines(marker).size() >= started; }, 2000,
                                  std::chrono::milliseconds(5)));
  EXPECT_EQ(Lines(marker).size(), started);
}

// What the log says of the "OS Command" starts: the starts, the skipped ones, and the lines that
// counted those.
struct CommandLog {
  explicit CommandLog(const std::filesystem::path& file) {
    for (const std::string& line : Lines(file)) {
      started += line.find("OS Command started \"mark.sh\"") != std::string::npos;
      if (const auto at = line.find("OS Command skipped "); at != std::string::npos) {
        skipped += std::stoll(line.substr(at + 19));
        ++skipLines;
      }
    }
  }
  std::int64_t started = 0, skipped = 0, skipLines = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ModuleRecord& AddCommand(PlayThroughParts& p, const std::u16string& command) {
  ModuleRecord& m = p.Add(
      u"OS Command", {{u"Trigger in", kIn, kAudio, 0, u"0"}, {u"Command", kIn, kText}}, u"Command");
  p.Store(*m.plugs[1], command);
  return m;
}

ModuleRecord& AddMarkCommand(PlayThroughParts& p) { return AddCommand(p, u"mark.sh"); }

// The bound held over `seconds` for `rises` of the trigger: at most ten starts a second after a
// burst of ten, every other rise counted as skipped in at most a line a second, and every start
// logged ran the script.
void ExpectTenASecond(const CommandLog& log, double seconds, std::int64_t rises,
                      const std::filesystem::path& marker) {
  EXPECT_LE(log.started, 10 + 10 * std::ceil(seconds)) << seconds << " s";
  EXPECT_EQ(log.started + log.skipped, rises);
  EXPECT_LE(log.skipLines, 1 + std::ceil(seconds)) << seconds << " s";
  EXPECT_TRUE(platform::WaitUntil(
      [&] { return static_cast<std::int64_t>(Lines(marker).size()) >= log.started; }, 2000,
      std::chrono::milliseconds(5)));
  EXPECT_EQ(static_cast<std::int64_t>(Lines(marker).size()), log.started);
}

// A command whose trigger is high when the engine starts runs once per engine: 40 sample-rate
// changes, each rebuilding the engine at the next resume, start it at most ten times a second in
// all (the instance keeps the bound, and a new engine gets no new burst); the log counts every
// other start as skipped, in at most a line a second.
TEST_F(RecorderAndCommandThreadTest, FortyEngineRebuildsStartAStoredCommandAtMostTenTimesASecond) {
  constexpr int kRebuilds = 40;
  const std::filesystem::path marker = WriteMarkScript(folder_.Path());
  auto command = [](PlayThroughParts& p) { p.Store(*AddMarkCommand(p).plugs[0], u"10"); };
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(Bundle(command, "Rebuilt")))
      << host.error() << ReadText(folder_ / "Rebuilt" / "messages.log");
  const auto start = std::chrono::steady_clock::now();
  host.start();
  for (int r = 0; r <= kRebuilds; ++r) {
    if (r > 0) {
      host.suspend();
      host.setSampleRate(r % 2 ? 48000.0 : kRate);
      host.resume();
    }
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block);
  }
  host.close();
  const double seconds = SecondsSince(start);
  const CommandLog log(folder_ / "Rebuilt" / "messages.log");
  EXPECT_GE(log.started, 10);
  ExpectTenASecond(log, seconds, kRebuilds + 1, marker);
}

// 40 modules on one 440 Hz square wave (the host's input), played for 10 s in real time: they
// keep starting the command about ten times a second to the end, never more (after the burst of
// ten), and the log counts the rest in at most a line a second, so nothing else in it is lost.
TEST_F(RecorderAndCommandThreadTest, FortyCommandsOnA440HzTriggerKeepStartingTenASecond) {
  constexpr int kModules = 40, kSeconds = 10;
  constexpr std::int32_t kBlocksASecond = 44100 / kFrames;
  const std::filesystem::path marker = WriteMarkScript(folder_.Path());
  auto commands = [](PlayThroughParts& p) {
    for (int i = 0; i < kModules; ++i) p.Wire(*p.thru.plugs[1], *AddMarkCommand(p).plugs[0]);
  };
  const std::filesystem::path logFile = folder_ / "Square" / "messages.log";
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(Bundle(commands, "Square"))) << host.error() << ReadText(logFile);
  const auto start = std::chrono::steady_clock::now();
  host.start();
  auto high = [](std::int64_t n) { return std::fmod(n * 440.0 / kRate, 1.0) < 0.5; };
  std::int64_t rises = 0;
  std::vector<std::int64_t> startedBySecond;  // at the end of each second of sound
  for (std::int32_t b = 0; b < kSeconds * kBlocksASecond; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    for (std::int32_t i = 0; i < kFrames; ++i) {
      const std::int64_t n = std::int64_t{b} * kFrames + i;
      block.inputs[0][i] = high(n) ? 0.5f : 0.0f;
      rises += high(n) && (n == 0 || !high(n - 1));
    }
    std::this_thread::sleep_until(start + std::chrono::duration<double>(b * kFrames / kRate));
    host.run(block);
    if ((b + 1) % kBlocksASecond == 0) startedBySecond.push_back(CommandLog(logFile).started);
  }
  host.close();
  const double seconds = SecondsSince(start);
  EXPECT_GE(startedBySecond.back() - startedBySecond[kSeconds / 2 - 1], 20)
      << "the starts go on to the end";
  ExpectTenASecond(CommandLog(logFile), seconds, kModules * rises, marker);
}

// A "Command" that a Text Entry feeds (a patch parameter: programs, chunks and automation set
// it) is not the project's own: its rises run nothing, a program chunk that brings another text
// changes nothing, and the log says so.
TEST_F(RecorderAndCommandThreadTest, ACommandFromATextControlNeverRuns) {
  const std::filesystem::path marker = WriteMarkScript(folder_.Path());
  auto command = [](PlayThroughParts& p) {
    ModuleRecord& text = AddControl(p, u"Text Entry", "Ctl_Text", {10, 10, 200, 30});
    p.top.patchManager =
        &TextParameterRecord(p.r.Model(), text.record, p.handle++, u"Text", u"mark.sh aaaa", u"");
    ModuleRecord& m =
        p.Add(u"OS Command", {{u"Trigger in", kIn, kAudio, 0, u"0"}, {u"Command", kIn, kText}},
              u"Command");
    p.Wire(*text.plugs[PinIndex(u"Text Entry", u"Text Out")], *m.plugs[1]);
    p.Wire(*p.thru.plugs[1], *m.plugs[0]);
  };
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(Bundle(command, "Wired")))
      << host.error() << ReadText(folder_ / "Wired" / "messages.log");
  host.start();
  auto rise = [&host] {
    for (const float level : {0.0f, 0.5f, 0.0f}) {
      AudioBlock block = host.makeBlock(kFrames);
      std::fill(block.inputs[0].begin(), block.inputs[0].end(), level);
      host.run(block);
    }
  };
  rise();
  // The program chunk with the control's text replaced by another of the same length.
  std::vector<std::uint8_t> chunk = host.getChunk(ChunkKind::program);
  const std::u16string from = u"mark.sh aaaa", to = u"mark.sh bbbb";
  const auto* fromBytes = reinterpret_cast<const std::uint8_t*>(from.data());
  const auto at = std::search(chunk.begin(), chunk.end(), fromBytes, fromBytes + from.size() * 2);
  ASSERT_NE(at, chunk.end()) << "the chunk holds the control's text";
  std::memcpy(&*at, to.data(), to.size() * 2);
  host.setChunk(chunk, ChunkKind::program);
  rise();
  host.close();
  EXPECT_FALSE(std::filesystem::exists(marker));
  const std::string log = ReadText(folder_ / "Wired" / "messages.log");
  EXPECT_NE(log.find("OS Command will run nothing: its \"Command\" comes through a wire"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("OS Command ran nothing for "), std::string::npos) << log;
  EXPECT_NE(log.find(" new \"Command\" texts: only the text stored in the project runs"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("OS Command started"), std::string::npos) << log;
}

// The processes the plug-in's log names as started ("(process N)"), in order.
std::vector<pid_t> ProcessesStarted(const std::filesystem::path& log) {
  std::vector<pid_t> pids;
  for (const std::string& line : Lines(log))
    if (const auto at = line.find("(process "); at != std::string::npos)
      pids.push_back(static_cast<pid_t>(std::stol(line.substr(at + 9))));
  return pids;
}

// `rises` rises of the host's input: a block at 5 V, then one silent.
void PlayRises(InProcessHost& host, int rises) {
  for (int r = 0; r < 2 * rises; ++r) {
    AudioBlock block = host.makeBlock(kFrames);
    std::fill(block.inputs[0].begin(), block.inputs[0].end(), r % 2 ? 0.0f : 0.5f);
    host.run(block);
  }
}

// Whether the library `file` is mapped into this process.
bool Mapped(const std::filesystem::path& file) {
  return ReadText("/proc/self/maps").find(std::filesystem::canonical(file).string()) !=
         std::string::npos;
}

ModuleRecord& AddSleeper(PlayThroughParts& p) {
  ModuleRecord& m = AddCommand(p, u"/bin/sleep 300");
  p.Wire(*p.thru.plugs[1], *m.plugs[0]);
  return m;
}

// Commands that end after their instance closed and the plug-in's library was unloaded: they
// were never the host's children, so none stays a zombie of the host (this process, which is no
// subreaper), with no code of ours left to collect it.
TEST_F(RecorderAndCommandThreadTest, CommandsEndingAfterThePluginWasUnloadedLeaveNoZombie) {
  const std::vector<pid_t> zombiesBefore = ZombieChildren();
  const std::filesystem::path bundle = Bundle(&AddSleeper, "Left");
  const std::filesystem::path log = folder_ / "Left" / "messages.log";
  {
    InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
    ASSERT_TRUE(host.load(bundle)) << host.error() << ReadText(log);
    host.start();
    PlayRises(host, 3);
    host.close();
  }
  ASSERT_FALSE(Mapped(bundle)) << "the library is unloaded";
  const std::vector<pid_t> commands = ProcessesStarted(log);
  ASSERT_EQ(commands.size(), 3u) << ReadText(log);
  for (const pid_t pid : commands) {
    const std::optional<ProcessStatus> status = StatusOf(pid);
    ASSERT_TRUE(status && status->state != 'Z') << "runs on after the plug-in went";
    EXPECT_NE(status->parent, ::getpid());
    ::kill(pid, SIGTERM);
  }
  EXPECT_TRUE(platform::WaitUntil(
      [&] {
        return std::all_of(commands.begin(), commands.end(), [](pid_t pid) {
          const std::optional<ProcessStatus> status = StatusOf(pid);
          return !status || status->state == 'Z';
        });
      },
      2000, std::chrono::milliseconds(5)))
      << "the commands ended";
  std::vector<pid_t> zombiesAfter = ZombieChildren();
  std::erase_if(zombiesAfter, [&](pid_t pid) {
    return std::find(zombiesBefore.begin(), zombiesBefore.end(), pid) != zombiesBefore.end();
  });
  EXPECT_TRUE(zombiesAfter.empty()) << zombiesAfter.front() << " stays a zombie of the host";
}

// The processes of a command that never ends, as the plug-in's log names them ("(process N)"):
// the fixture ends every one that still runs however the test ends, and collects them itself
// (the plug-in's library, which would, is unloaded by then). It plays a host that is the
// subreaper of its orphans, so that the processes, which are never the host's own children, come
// back to it and show as its children.
class NeverEndingCommandThreadTest : public PlayThroughTest {
 protected:
  void TearDown() override {
    const std::vector<pid_t> started = Started();
    for (const pid_t pid : started)
      if (Ours(pid) != Child::none) ::kill(pid, SIGKILL);
    EXPECT_TRUE(platform::WaitUntil(
        [&] {
          for (const pid_t pid : started) ::waitpid(pid, nullptr, WNOHANG);
          return Alive() + Zombies() == 0;
        },
        400, std::chrono::milliseconds(5)))
        << "left behind";
  }

  enum class Child { none, running, zombie };
  // Whether `pid` is a child of this process (the host's, so ours), and in what state.
  static Child Ours(pid_t pid) {
    const std::optional<ProcessStatus> status = StatusOf(pid);
    if (!status || status->parent != ::getpid()) return Child::none;
    return status->state == 'Z' ? Child::zombie : Child::running;
  }
  std::vector<pid_t> Started() const { return ProcessesStarted(log_); }
  int Count(Child state) const {
    const std::vector<pid_t> pids = Started();
    return static_cast<int>(
        std::count_if(pids.begin(), pids.end(), [&](pid_t pid) { return Ours(pid) == state; }));
  }
  int Alive() const { return Count(Child::running); }
  int Zombies() const { return Count(Child::zombie); }

  std::filesystem::path log_;
  ScopedSubreaper subreaper_;
};

// A stored command that never ends on a 440 Hz trigger (five rises a block), played faster than
// real time and then a block every 10 ms: ten processes run and no more, however many rises
// come and however long they come; every other rise is told as skipped in the log. One that ends
// gives its place to the next start.
TEST_F(NeverEndingCommandThreadTest, ACommandThatNeverEndsRunsAtMostTenAtOnce) {
  log_ = folder_ / "Sleep" / "messages.log";
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(Bundle(&AddSleeper, "Sleep"))) << host.error() << ReadText(log_);
  host.start();
  std::int64_t n = 0, rises = 0;
  auto play = [&](int blocks, std::chrono::milliseconds apart) {
    for (int b = 0; b < blocks; ++b, std::this_thread::sleep_for(apart)) {
      AudioBlock block = host.makeBlock(kFrames);
      for (std::int32_t i = 0; i < kFrames; ++i, ++n) {
        const bool high = std::fmod(static_cast<double>(n) * 440.0 / kRate, 1.0) < 0.5;
        block.inputs[0][i] = high ? 0.5f : 0.0f;
        rises += high && (n == 0 || std::fmod((n - 1) * 440.0 / kRate, 1.0) >= 0.5);
      }
      host.run(block);
    }
  };
  play(40, std::chrono::milliseconds(0));
  ASSERT_TRUE(platform::WaitUntil([&] { return Started().size() >= 10; }, 2000,
                                  std::chrono::milliseconds(5)))
      << ReadText(log_);
  play(30, std::chrono::milliseconds(10));  // the rate alone would allow about three more
  EXPECT_EQ(Started().size(), 10u) << ReadText(log_);
  EXPECT_EQ(Alive(), 10);

  const pid_t first = Started().front();
  ::kill(first, SIGKILL);
  EXPECT_TRUE(platform::WaitUntil([&] { return Ours(first) == Child::none; }, 2000,
                                  std::chrono::milliseconds(5)))
      << "collected by the worker";
  for (int tries = 0; tries < 200 && Started().size() < 11; ++tries)
    play(1, std::chrono::milliseconds(10));
  EXPECT_EQ(Started().size(), 11u) << ReadText(log_);
  EXPECT_EQ(Alive(), 10);
  host.close();

  std::int64_t skipped = 0;
  const std::string head = "OS Command skipped ";
  for (const std::string& line : Lines(log_))
    if (const auto at = line.find(head); at != std::string::npos) {
      skipped += std::stoll(line.substr(at + head.size()));
      EXPECT_NE(line.find("or 10 of its commands still running"), std::string::npos) << line;
    }
  EXPECT_EQ(11 + skipped, rises) << ReadText(log_);
}

// Closing an instance leaves its commands running, as a desktop's "open" would, and they keep
// their places: made again three times in one process (the library stays loaded, as while a
// host has another instance of it), the plug-in's instances have ten commands running in all,
// not ten more for each. One that ends gives its place to the next instance.
TEST_F(NeverEndingCommandThreadTest, InstancesClosedAndMadeAgainKeepTenCommandsRunningInAll) {
  const std::filesystem::path bundle = Bundle(&AddSleeper, "Again");
  log_ = folder_ / "Again" / "messages.log";
  InProcessHost keeper;
  ASSERT_TRUE(keeper.load(bundle)) << keeper.error();
  auto instance = [&] {
    InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
    ASSERT_TRUE(host.load(bundle)) << host.error() << ReadText(log_);
    host.start();
    PlayRises(host, 20);
    host.close();  // takes the starts the worker has not made yet
  };
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    instance();
    EXPECT_EQ(Started().size(), 10u) << ReadText(log_);
    EXPECT_EQ(Alive(), 10);
  }

  const pid_t first = Started().front();
  ::kill(first, SIGKILL);
  ASSERT_TRUE(platform::WaitUntil([&] { return Ours(first) == Child::none; }, 2000,
                                  std::chrono::milliseconds(5)))
      << "collected by the worker, with no instance left";
  instance();
  EXPECT_EQ(Started().size(), 11u) << ReadText(log_);
  EXPECT_EQ(Alive(), 10);
}

// A host started from a terminal, in its foreground, that is the subreaper of its orphans: the
// commands, which come back to it, would be a background group of its terminal that is never
// orphaned while it lives, so one that read the terminal would stop there for good and hold its
// place among the ten that may run at once. "cat /dev/tty" has no terminal to read: it ends at
// once, is collected, and rise after rise the commands keep starting, far past ten.
TEST_F(RecorderAndCommandThreadTest, ACommandReadingTheHostsTerminalIsNeverStopped) {
  constexpr std::size_t kStarts = 25;
  const std::filesystem::path bundle = Bundle(
      [](PlayThroughParts& p) {
        p.Wire(*p.thru.plugs[1], *AddCommand(p, u"/bin/cat /dev/tty").plugs[0]);
      },
      "Tty");
  const std::filesystem::path log = folder_ / "Tty" / "messages.log";
  const TerminalRun run = RunInOwnTerminal(
      [&] {
        const ScopedSubreaper subreaper;
        EXPECT_EQ(::tcgetpgrp(STDIN_FILENO), ::getpgrp()) << "the host is in the foreground";
        InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
        if (!host.load(bundle)) {
          ADD_FAILURE() << host.error() << ReadText(log);
          return 1;
        }
        host.start();
        std::vector<pid_t> stopped;
        for (int tries = 0; tries < 400 && ProcessesStarted(log).size() < kStarts; ++tries) {
          PlayRises(host, 1);
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          for (const pid_t pid : ProcessesStarted(log))
            if (const std::optional<ProcessStatus> status = StatusOf(pid);
                status && (status->state == 'T' || status->state == 't') &&
                std::count(stopped.begin(), stopped.end(), pid) == 0)
              stopped.push_back(pid);
        }
        const std::vector<pid_t> started = ProcessesStarted(log);
        EXPECT_GE(started.size(), kStarts) << ReadText(log);
        EXPECT_TRUE(stopped.empty())
            << stopped.size() << " commands stopped, the first " << stopped.front();
        EXPECT_TRUE(platform::WaitUntil(
            [&] {
              return std::none_of(started.begin(), started.end(),
                                  [](pid_t pid) { return StatusOf(pid).has_value(); });
            },
            2000, std::chrono::milliseconds(5)))
            << "every command ended and was collected";
        host.close();
        for (const pid_t pid : started) ::kill(-pid, SIGKILL);
        return testing::Test::HasFailure() ? 1 : 0;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(run.status == 0) << run.status << "\n" << run.output;
}

// `sh -c "sleep 30 &"`: the shell ends at once, its sleep runs on in the background.
ModuleRecord& AddBackgrounder(PlayThroughParts& p) {
  ModuleRecord& m = AddCommand(p, u"sh -c \"sleep 30 &\"");
  p.Wire(*p.thru.plugs[1], *m.plugs[0]);
  return m;
}

// Waits that look at every process of the system: fewer, longer steps.
constexpr int kScans = 200;
constexpr auto kScanPause = std::chrono::milliseconds(10);

// A command that leaves its work running in the background, in a plain host and in one that is
// the subreaper of its orphans (the background processes come back to it as its children). The
// fixture ends every process the commands started however the test ends: their groups (each
// command's process, as the log names it, leads its own) and anything working in the plug-in's
// folder (a command's work left in the host's own group).
class BackgroundCommandThreadTest : public PlayThroughTest,
                                    public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) subreaper_.emplace();
  }
  void TearDown() override {
    const std::vector<pid_t> groups = Groups();
    std::vector<pid_t> ended;
    EXPECT_TRUE(platform::WaitUntil(
        [&] {
          for (const pid_t group : groups)
            if (group > 1 && group != ::getpgrp()) ::kill(-group, SIGKILL);
          for (const pid_t pid : Live())
            if (::kill(pid, SIGKILL) == 0) ended.push_back(pid);
          for (const pid_t pid : ended) ::waitpid(pid, nullptr, WNOHANG);
          for (const pid_t group : groups)
            while (::waitpid(-group, nullptr, WNOHANG) > 0) {
            }
          return Live().empty();
        },
        kScans, kScanPause))
        << "left behind";
  }

  std::vector<pid_t> Groups() const { return ProcessesStarted(log_); }
  // The processes in the commands' groups or in the plug-in's folder, those that ended (zombies)
  // or those that did not.
  std::vector<ProcessStatus> Found(bool ended) const {
    const std::vector<pid_t> groups = Groups();
    const std::filesystem::path folder = std::filesystem::canonical(folder_.Path());
    std::vector<ProcessStatus> found;
    for (const pid_t pid : AllProcesses()) {
      const std::optional<ProcessStatus> status = StatusOf(pid);
      if (status && (status->state == 'Z') == ended &&
          (std::count(groups.begin(), groups.end(), status->group) ||
           WorkingFolderOf(pid) == folder))
        found.push_back(*status);
    }
    return found;
  }
  std::vector<pid_t> Live() const {
    std::vector<pid_t> pids;
    for (const ProcessStatus& status : Found(false)) pids.push_back(status.pid);
    return pids;
  }
  // The commands' sleeps that run.
  int Sleeps() const {
    const std::vector<ProcessStatus> live = Found(false);
    return static_cast<int>(std::count_if(
        live.begin(), live.end(), [](const ProcessStatus& s) { return s.name == "sleep"; }));
  }
  // The commands' groups that still run something.
  int RunningGroups() const {
    std::vector<pid_t> groups;
    for (const ProcessStatus& status : Found(false)) groups.push_back(status.group);
    std::sort(groups.begin(), groups.end());
    return static_cast<int>(std::unique(groups.begin(), groups.end()) - groups.begin());
  }
  // Their ended processes that stay this process's zombies.
  int ZombiesOfTheHost() const {
    const std::vector<ProcessStatus> ended = Found(true);
    return static_cast<int>(std::count_if(
        ended.begin(), ended.end(), [](const ProcessStatus& s) { return s.parent == ::getpid(); }));
  }

  std::filesystem::path log_;
  std::optional<ScopedSubreaper> subreaper_;
};

// Rises come fast (a burst, then one every 10 ms for half a second, which the rate alone would
// let start five more): ten commands' sleeps run, each in its command's group, and no more. When
// one ends, collected by the plug-in where it came back to the host, its place goes to the next
// start.
// Off until a rare eleventh start (about one run in ten) is understood.
TEST_P(BackgroundCommandThreadTest, BackgroundProcessesCountAmongTheTenRunning) {
  log_ = folder_ / "Background" / "messages.log";
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(Bundle(&AddBackgrounder, "Background"))) << host.error() << ReadText(log_);
  host.start();
  PlayRises(host, 20);
  ASSERT_TRUE(platform::WaitUntil([&] { return Groups().size() >= 10; }, 2000,
                                  std::chrono::milliseconds(5)))
      << ReadText(log_);
  for (int r = 0; r < 50; ++r, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    PlayRises(host, 1);
  EXPECT_LE(Sleeps(), 10);
  EXPECT_TRUE(platform::WaitUntil([&] { return Sleeps() == 10 && RunningGroups() == 10; }, kScans,
                                  kScanPause))
      << Sleeps() << " sleeps in " << RunningGroups() << " groups";
  EXPECT_EQ(Groups().size(), 10u) << ReadText(log_);

  const pid_t first = Groups().front();
  ::kill(-first, SIGKILL);
  for (int tries = 0; tries < 200 && Groups().size() < 11; ++tries) {
    PlayRises(host, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Groups().size(), 11u) << ReadText(log_);
  EXPECT_TRUE(platform::WaitUntil([&] { return Sleeps() == 10 && ZombiesOfTheHost() == 0; }, kScans,
                                  kScanPause))
      << Sleeps() << " sleeps, " << ZombiesOfTheHost() << " zombies of the host";
  host.close();
  EXPECT_LE(Sleeps(), 10);
}

INSTANTIATE_TEST_SUITE_P(Hosts, BackgroundCommandThreadTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Subreaper" : "Plain";
                         });

}  // namespace
}  // namespace quillon::test::recorder_projects
