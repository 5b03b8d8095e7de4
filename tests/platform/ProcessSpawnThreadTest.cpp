// Starting programs without a shell: how a command line becomes arguments, where a program is
// looked for, what the child gets (working folder, descriptors, signals) and that every child is
// collected without a signal handler of ours, also once nobody polls for it (the worker does).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/ProcessSpawn.h"
#include "platform/threads/Locks.h"
#include "platform/threads/PollingWorker.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempFolder.h"

namespace quillon::platform::spawn_tests {
namespace {

using Args = std::vector<std::string>;
constexpr auto kPoll = std::chrono::milliseconds(5);

std::string ReadLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

void MakeExecutable(const std::filesystem::path& file, const std::string& text = "#!/bin/sh\n") {
  std::ofstream(file) << text;
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// PATH for the life of the object.
struct ScopedPath {
  explicit ScopedPath(const std::string& value)
      : old(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old.c_str(), 1); }
  std::string old;
};

bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }  // a zombie still answers

TEST(SplitCommandLine, SpacesSeparateQuotesGroupAndNothingElseIsSpecial) {
  const struct {
    const char* line;
    Args args;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"prog", {"prog"}},
      {"  prog  a\tb  ", {"prog", "a", "b"}},
      {R"(prog "two words" x)", {"prog", "two words", "x"}},
      {R"(prog a"b c"d)", {"prog", "ab cd"}},
      {R"(prog "" x)", {"prog", "", "x"}},
      {R"(prog "unterminated  rest)", {"prog", "unterminated  rest"}},
      {R"(C:\Tools\run.exe \\server\share)", {R"(C:\Tools\run.exe)", R"(\\server\share)"}},
      {"prog $HOME;rm * `id` | x > y && z",
       {"prog", "$HOME;rm", "*", "`id`", "|", "x", ">", "y", "&&", "z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(FindProgram, ThePluginFolderComesFirstThenTheAbsoluteEntriesOfPath) {
  test::TempFolder root;
  const auto plugin = root / "plugin", bin = root / "bin", relative = root / "relative";
  for (const auto& d : {plugin, bin, relative, plugin / "tools"})
    std::filesystem::create_directories(d);
  MakeExecutable(plugin / "both");
  MakeExecutable(bin / "both");
  MakeExecutable(bin / "onlyInPath");
  MakeExecutable(plugin / "tools" / "deep");
  std::ofstream(plugin / "notExecutable") << "data";
  MakeExecutable(relative / "viaRelativeEntry");
  std::filesystem::create_directories(plugin / "aFolder");
  const std::filesystem::path hostFolder = std::filesystem::current_path();
  std::filesystem::current_path(root.Path());
  {
    ScopedPath path("relative::" + bin.string());
    EXPECT_EQ(FindProgram("both", plugin), plugin / "both");
    EXPECT_EQ(FindProgram("onlyInPath", plugin), bin / "onlyInPath");
    EXPECT_EQ(FindProgram("tools/deep", plugin), plugin / "tools/deep");
    EXPECT_EQ(FindProgram("tools\\deep", plugin), plugin / "tools/deep");
    EXPECT_EQ(FindProgram((bin / "both").string(), plugin), bin / "both");
    EXPECT_EQ(FindProgram("viaRelativeEntry", plugin), "");  // PATH's relative entry is skipped
    EXPECT_EQ(FindProgram("notExecutable", plugin), "");
    EXPECT_EQ(FindProgram("aFolder", plugin), "");
    EXPECT_EQ(FindProgram("", plugin), "");
  }
  std::filesystem::current_path(hostFolder);
}

// The child: its working folder, no descriptor of ours (one left open without close-on-exec in
// the caller), standard input from /dev/null, no signal blocked; the caller's folder stays. The
// mask is read by the spawned process itself once it execs grep: the shell blocks signals while it
// forks, so its own mask read from outside depends on the moment.
TEST(SpawnProcessThreadTest, TheChildWorksInTheFolderWithNothingOfOursButItsOwnStandardStreams) {
  test::TempFolder folder;
  const std::filesystem::path hostFolder = std::filesystem::current_path();
  const int leaky = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(::dup2(leaky, 123), 0);
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  const SpawnResult started = SpawnProcess(
      {"/bin/sh", "-c",
       "pwd > where; if [ -e /proc/$$/fd/123 ]; then echo leaked; else echo closed; fi > fd123; "
       "readlink /proc/$$/fd/0 > stdin; exec grep SigBlk /proc/self/status > mask"},
      folder.Path());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(123);
  ::close(leaky);
  ASSERT_TRUE(started) << started.error;
  ASSERT_TRUE(WaitUntil([] { return ReapChildren() == 0; }, 2000, kPoll));
  EXPECT_EQ(ReadLine(folder / "where"), folder.Path().string());
  EXPECT_EQ(ReadLine(folder / "fd123"), "closed");
  EXPECT_EQ(ReadLine(folder / "stdin"), "/dev/null");
  EXPECT_EQ(ReadLine(folder / "mask"), "SigBlk:\t0000000000000000");
  EXPECT_EQ(std::filesystem::current_path(), hostFolder);
}

TEST(SpawnProcessThreadTest, FailuresSayWhyAndStartNothing) {
  test::TempFolder folder;
  EXPECT_EQ(SpawnProcess({}, folder.Path()).error, "the command is empty");
  EXPECT_NE(SpawnProcess({"no-such-program"}, folder.Path())
                .error.find("no executable \"no-such-program\""),
            std::string::npos);
  const SpawnResult noFolder = SpawnProcess({"/bin/true"}, folder / "missing");
  EXPECT_FALSE(noFolder);
  EXPECT_FALSE(noFolder.error.empty());
  EXPECT_EQ(ReapChildren(), 0);
}

// Ended children are collected by the caller's polls, or, once it stops polling, by the worker;
// nothing installs a SIGCHLD handler.
TEST(SpawnProcessThreadTest, EveryChildIsCollectedWithoutASignalHandler) {
  // A child is never the caller's own: the system's init collects it, when it will. A host that
  // is a subreaper gets it back as its own, and the polls collect it then.
  const test::ScopedSubreaper subreaper;
  test::TempFolder folder;
  const SpawnResult quick = SpawnProcess({"/bin/true"}, folder.Path());
  ASSERT_TRUE(quick) << quick.error;
  ASSERT_TRUE(WaitUntil([] { return ReapChildren() == 0; }, 2000, kPoll));
  EXPECT_TRUE(Gone(quick.pid));

  const SpawnResult slow = SpawnProcess({"/bin/sleep", "0.1"}, folder.Path());
  ASSERT_TRUE(slow) << slow.error;
  ReapChildrenInBackground();
  EXPECT_TRUE(WaitUntil([&] { return Gone(slow.pid); }, 2000, kPoll)) << "left a zombie";

  struct sigaction action {};
  ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

// A host that ignores SIGCHLD, or collects every child of its own in a handler: a start still
// tells its process or its failure, and the process's end is seen.
TEST(SpawnProcessThreadTest, StartsAndEndsAreSeenWhateverTheHostDoesWithSigchld) {
  test::TempFolder folder;
  const struct {
    const char* name;
    void (*handler)(int);
  } hosts[] = {
      {"ignored", SIG_IGN},
      {"collected by the host",
       [](int) {
         const int saved = errno;
         while (::waitpid(-1, nullptr, WNOHANG) > 0) {
         }
         errno = saved;
       }},
  };
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &previous), 0);
  for (const auto& host : hosts) {
    SCOPED_TRACE(host.name);
    struct sigaction action {};
    action.sa_handler = host.handler;
    ::sigaction(SIGCHLD, &action, nullptr);
    const SpawnResult started = SpawnProcess({"/bin/sleep", "0.05"}, folder.Path());
    const SpawnResult failed = SpawnProcess({"/bin/true"}, folder / "missing");
    EXPECT_TRUE(started) << started.error;
    EXPECT_FALSE(failed.error.empty());
    EXPECT_TRUE(WaitUntil([] { return ReapChildren() == 0; }, 2000, kPoll));
    ::sigaction(SIGCHLD, &previous, nullptr);
  }
}

// The owner of a count may let it go as soon as it reads that no child runs, while the last one
// was collected on another thread: the collection wrote the count before, never after.
TEST(SpawnProcessThreadTest, ACountGoesSafelyOnceAnotherThreadCollectedItsLastChild) {
  test::TempFolder folder;
  auto count = std::make_unique<ChildCount>();
  const SpawnResult child = SpawnProcess({"/bin/true"}, folder.Path(), count.get());
  ASSERT_TRUE(child) << child.error;
  std::thread collector([] {
    while (ReapChildren() > 0) std::this_thread::sleep_for(kPoll);
  });
  EXPECT_TRUE(WaitUntil([&] { return count->Running() == 0; }, 2000, kPoll));
  count.reset();
  collector.join();
}

// What a child leaves in the background in its group counts with it until it ends, however long
// the child itself is gone; a program that leaves the group on purpose (setsid) counts no more.
TEST(SpawnProcessThreadTest, AChildCountsWhileWhatItLeftInItsGroupRuns) {
  test::TempFolder folder;
  const struct {
    const char* script;
    int counted;  // as how many children
  } cases[] = {{"sleep 30 & echo $! > left", 1}, {"setsid sleep 30 & echo $! > left", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ChildCount count;
    const SpawnResult started = SpawnProcess({"/bin/sh", "-c", c.script}, folder.Path(), &count);
    ASSERT_TRUE(started) << started.error;
    ASSERT_TRUE(WaitUntil([&] { return !ReadLine(folder / "left").empty(); }, 2000, kPoll));
    const pid_t left = std::stoi(ReadLine(folder / "left"));
    std::filesystem::remove(folder / "left");
    std::optional<test::ProcessStatus> status;
    EXPECT_TRUE(WaitUntil(
        [&] { return (status = test::StatusOf(left)) && status->name == "sleep"; }, 2000, kPoll));
    EXPECT_EQ(status && status->group == started.pid, c.counted == 1);
    // The shell ends at once; what it left runs for 30 s.
    EXPECT_TRUE(WaitUntil(
        [&] {
          ReapChildren();
          const std::optional<test::ProcessStatus> shell = test::StatusOf(started.pid);
          return (!shell || shell->state == 'Z') && count.Running() == c.counted;
        },
        2000, kPoll));
    for (int polls = 0; polls < 60; ++polls, std::this_thread::sleep_for(kPoll)) ReapChildren();
    EXPECT_EQ(count.Running(), c.counted);
    ::kill(left, SIGKILL);
    EXPECT_TRUE(
        WaitUntil([&] { return ReapChildren() == 0 && count.Running() == 0; }, 2000, kPoll));
  }
}

class CountingClient final : public PollingWorker::Client {
 public:
  explicit CountingClient(int rounds) : rounds_(rounds) {}
  bool Poll() override { return ++polls < rounds_; }
  std::atomic<int> polls{0};

 private:
  const int rounds_;
};

TEST(PollingWorkerThreadTest, TheThreadRunsWhileAClientIsRegisteredAndEndsWithTheLast) {
  PollingWorker worker;
  CountingClient staying(1 << 30), leaving(3);
  worker.Add(&staying);
  worker.Add(&staying);  // once
  worker.Add(&leaving);
  ASSERT_TRUE(WaitUntil([&] { return !worker.IsRegistered(&leaving); }, 2000, kPoll));
  EXPECT_EQ(leaving.polls.load(), 3);
  EXPECT_TRUE(worker.IsRunning());
  worker.Remove(&staying);
  EXPECT_FALSE(worker.IsRunning());
  const int polled = staying.polls.load();
  EXPECT_GT(polled, 2);

  CountingClient once(1);  // the thread that ends by itself is replaced by the next Add
  worker.Add(&once);
  ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }, 2000, kPoll));
  EXPECT_EQ(once.polls.load(), 1);
  worker.Add(&staying);
  EXPECT_TRUE(WaitUntil([&] { return staying.polls.load() > polled; }, 2000, kPoll));
  worker.Remove(&staying);
}

}  // namespace
}  // namespace quillon::platform::spawn_tests
