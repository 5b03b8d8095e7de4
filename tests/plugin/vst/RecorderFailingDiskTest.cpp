// A disk that fails under a take (a stick pulled, a disk gone read-only after an error): a host
// of its own plays in real time onto a data folder the preloaded file system fails
// (RefusingFileSystem.cpp) once the take holds a given length, and the disk keeps only what the
// recorder flushed to it. Whatever the recorder said must be true of the disk once it is back: no
// take is told whole, kept or left for a later start, the loss is told with the length known to
// be on the disk, that length reaches to within about a second of the failure, and the next start
// keeps exactly that, or says nothing of a take that is not there. A next start in the same host,
// once the disk is back, names the failed disk as what cut the take short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/TakeHostProcess.h"
#include "tests/plugin/support/TakePlaying.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::recorder_failing_disk {
namespace {

struct FailingDisk {
  const char* name;
  bool wave;          // the Wave Recorder's take, else the MIDI Recorder's
  const char* error;  // what the disk answers: "EIO" or "EROFS"
  const char* told;   // the reason the user reads
  bool goes;          // its mount goes away as it fails
  double failsAt;     // the seconds of the take it holds when it fails
  // Else it fails at this flush of the take, which the take of `failsAt` seconds, played to its
  // end and closed, makes last as it is finished.
  int failsAtFlush = 0;
};

void PrintTo(const FailingDisk& disk, std::ostream* out) { *out << disk.name; }

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class RecorderFailingDiskTest : public PlayThroughTest,
                                public testing::WithParamInterface<FailingDisk> {};

// One take, played in real time 1 s past the failure (or to its end), a note every 10 ms for the
// MIDI take.
TEST_P(RecorderFailingDiskTest, WhatTheRecorderSaysIsTrueOfTheDiskOnceItIsBack) {
  const FailingDisk& disk = GetParam();
  const std::string name = disk.wave ? "take.wav" : "take.mid";
  const std::string recovered = disk.wave ? "take (recovered).wav" : "take (recovered).mid";
  const std::filesystem::path plugin =
      Bundle(disk.wave ? AddWaveTakeRecorder : AddMidiTakeRecorder, disk.name);
  const std::filesystem::path data = folder_ / disk.name, away = folder_ / "away";
  std::filesystem::create_directories(data);
  const std::vector<std::uint8_t> earlier = {1, 2, 3};
  WriteFileBytes(data / name, earlier);

  const auto blocks = static_cast<std::int32_t>(disk.failsAt * 100);  // of 10 ms
  const std::size_t failsAt =
      disk.wave ? WaveTake(blocks * kTakeBlockFrames).size() : MidiTake(blocks).size() - 4;
  std::vector<std::string> settings = {"QUILLON_FAILING_DISK=" + data.string(),
                                       std::string("QUILLON_FAIL_WITH=") + disk.error};
  settings.push_back(disk.failsAtFlush
                         ? "QUILLON_FAIL_AT_FLUSH=" + std::to_string(disk.failsAtFlush)
                         : "QUILLON_FAIL_AFTER_BYTES=" + std::to_string(failsAt));
  if (disk.goes) settings.push_back("QUILLON_FAILED_DISK_GOES=" + away.string());
  const std::int32_t played = disk.failsAtFlush ? blocks : blocks + 100;
  const HostRun failed = RunTakeHost(plugin, played, played, "live", settings);
  ASSERT_TRUE(Exited(failed)) << failed.status.value_or(-1) << failed.told;
  if (disk.goes) {
    ASSERT_FALSE(std::filesystem::exists(data)) << "no one made the folder again";
    std::filesystem::rename(away, data);
  }
  const std::string& told = failed.told;
  if (disk.wave || !disk.failsAtFlush) {
    EXPECT_NE(told.find("Error writing file"), std::string::npos) << told;
  }
  for (const char* promise : {"whole", "was kept", "stays as", "later start"})
    EXPECT_EQ(told.find(promise), std::string::npos) << promise << "\n" << told;
  EXPECT_EQ(ReadBytes(data / name), earlier);

  // The length the user was told is on the disk, and no more of it is.
  std::vector<std::filesystem::path> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(data))
    if (entry.path().filename().string().starts_with("." + name + ".quillon-"))
      hidden.push_back(entry.path());
  const std::string only = "Only its first ";
  const std::size_t at = told.find(only);
  if (disk.failsAt < 1.0) {
    EXPECT_NE(told.find(std::string("This take was lost: the disk failed (") + disk.told +
                        ") before any of it was known to be on it."),
              std::string::npos)
        << told;
    EXPECT_TRUE(hidden.empty()) << hidden.front();
  } else {
    ASSERT_NE(at, std::string::npos) << told;
    const std::int64_t count = std::stoll(told.substr(at + only.size()));
    const std::string unit = disk.wave ? " frames (" : " events (";
    EXPECT_EQ(told.substr(at + only.size() + std::to_string(count).size(), unit.size()), unit);
    EXPECT_NE(told.find(std::string("This take could not be finished: the disk failed (") +
                        disk.told + ")."),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("; the rest may be lost. Once the disk is back, the recorder's next start "
                        "in that folder keeps what reached it as " +
                        recovered + " (or the next free such name)."),
              std::string::npos)
        << told;
    // What came up to a second before the failure.
    const double second = disk.wave ? 44100.0 : 100.0;
    EXPECT_GE(count, static_cast<std::int64_t>((disk.failsAt - 1.0) * second)) << told;
    ASSERT_EQ(hidden.size(), 1u);
    const std::vector<std::uint8_t> whole =
        disk.wave ? WaveTake(count) : MidiTake(static_cast<std::int32_t>(count));
    EXPECT_EQ(std::filesystem::file_size(hidden[0]), whole.size() - (disk.wave ? 0 : 4));

    // The next start keeps exactly that.
    const HostRun next = RunTakeHost(plugin, 10, 4, "close", {});
    ASSERT_TRUE(Exited(next)) << next.status.value_or(-1) << next.told;
    EXPECT_EQ(ReadBytes(data / recovered), whole);
    EXPECT_NE(next.told.find("A take cut short by a crash was kept as " + recovered + "."),
              std::string::npos)
        << next.told;
    EXPECT_EQ(Names(data), (std::set<std::string>{name, recovered, "messages.log"}));
    return;
  }
  // Nothing of it is there, and the next start says nothing of it.
  const HostRun next = RunTakeHost(plugin, 10, 4, "close", {});
  ASSERT_TRUE(Exited(next)) << next.status.value_or(-1) << next.told;
  EXPECT_EQ(next.told.find("cut short"), std::string::npos) << next.told;
  EXPECT_FALSE(std::filesystem::exists(data / recovered));
}

class RecorderDiskBackTest : public PlayThroughTest {};

// The disk comes back while the host still runs (a stick plugged in again, mounted where it was):
// the recorder's next start in that host keeps what reached the disk, and names the failed disk,
// not a crash, as what cut the take short.
TEST_F(RecorderDiskBackTest, TheNextStartInTheSameHostNamesTheFailedDisk) {
  const std::filesystem::path plugin = Bundle(AddWaveTakeRecorder, "DiskBack");
  const std::filesystem::path data = folder_ / "DiskBack", away = folder_ / "away";
  std::filesystem::create_directories(data);
  const std::vector<std::string> settings = {
      "QUILLON_FAILING_DISK=" + data.string(), "QUILLON_FAIL_WITH=EIO",
      "QUILLON_FAIL_AFTER_BYTES=" + std::to_string(WaveTake(250 * kTakeBlockFrames).size()),
      "QUILLON_FAILED_DISK_GOES=" + away.string()};
  int said[2];
  ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
  const std::unique_ptr<ForkedChild> host =
      StartTakeHost(plugin, 350, 350, "again", settings, said[1]);
  ::close(said[1]);
  std::string told;
  const auto hearMore = [&] {
    char buffer[4096];
    const ssize_t n = ::read(said[0], buffer, sizeof buffer);
    if (n > 0) told.append(buffer, static_cast<std::size_t>(n));
    return n > 0;
  };
  while (told.find("This take could not be finished: the disk failed (Input/output error).") ==
             std::string::npos &&
         hearMore()) {
  }
  ASSERT_TRUE(std::filesystem::exists(away)) << told;
  std::filesystem::rename(away, data);
  while (hearMore()) {
  }
  ::close(said[0]);
  const std::optional<int> status = host->Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << status.value_or(-1) << told;

  EXPECT_NE(told.find("A take cut short by a disk that failed (Input/output error) was kept as "
                      "take (recovered).wav."),
            std::string::npos)
      << told;
  EXPECT_EQ(told.find("by a crash"), std::string::npos) << told;
  const std::vector<std::uint8_t> kept = ReadBytes(data / "take (recovered).wav");
  ASSERT_GT(kept.size(), WaveTake(150 * kTakeBlockFrames).size());
  EXPECT_EQ(kept, WaveTake(static_cast<std::int64_t>(kept.size() - 44) / 2));
  EXPECT_EQ(ReadBytes(data / "take.wav"), WaveTake(10 * kTakeBlockFrames));
}

INSTANTIATE_TEST_SUITE_P(
    Recorders, RecorderFailingDiskTest,
    testing::Values(
        FailingDisk{"WaveEioMountGoes", true, "EIO", "Input/output error", true, 2.5},
        FailingDisk{"WaveEioMountStays", true, "EIO", "Input/output error", false, 2.5},
        FailingDisk{"WaveReadOnly", true, "EROFS", "Read-only file system", false, 2.5},
        FailingDisk{"WaveEioBeforeAnyFlush", true, "EIO", "Input/output error", false, 0.5},
        FailingDisk{"WaveEioMountGoesBeforeAnyFlush", true, "EIO", "Input/output error", true, 0.5},
        FailingDisk{"WaveEioAtItsLastFlush", true, "EIO", "Input/output error", false, 1.5, 2},
        FailingDisk{"MidiEioAtItsLastFlush", false, "EIO", "Input/output error", false, 1.5, 2},
        FailingDisk{"MidiEioMountStays", false, "EIO", "Input/output error", false, 2.5},
        FailingDisk{"MidiReadOnlyMountGoes", false, "EROFS", "Read-only file system", true, 2.5}),
    [](const testing::TestParamInfo<FailingDisk>& info) { return info.param.name; });

}  // namespace
}  // namespace quillon::test::recorder_failing_disk
