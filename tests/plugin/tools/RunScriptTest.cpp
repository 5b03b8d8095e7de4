// ./run as a user meets it: every command answers --help and a wrong argument at once, and ./run
// alone lists the commands, before anything is installed or built; the arguments CI and users
// give still reach the build, CTest, the fuzz targets and the formatter; bundling on a fresh
// machine installs only the packages a build needs, shows the build's progress and leaves no
// file behind when interrupted; the tests' packages come with a comma-decimal locale; a busy
// package manager is waited for, a bounded time; a user who is not root is asked for sudo only
// for a missing package; every build CI makes turns warnings into errors. The script runs from a
// copy of its files, beside stand-ins for the package, user and locale tools, CMake, CTest, git
// and clang-format that only note their calls: nothing here depends on the build's state or on
// the machine's packages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class RunScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"run", ".ci/run", ".ci/timed.sh", "CMakePresets.json"}) {
      fs::create_directories((tree_ / file).parent_path());
      fs::copy_file(fs::path(QUILLON_SOURCE_DIR) / file, tree_ / file);
    }
    for (const char* tool : {"cmake", "ctest", "clang-format-14"}) Stub(stubs_ / tool, "");
    Stub(stubs_ / "git", "echo a.cpp");  // ls-files: one source
    // Every package installed, or none (FRESH), or all but those in MISSING; as dpkg-query -W
    // answers for the list it is given, with -f='${Package} ${Status}\n'.
    Stub(stubs_ / "dpkg-query",
         "for p; do case \"$p\" in -*) ;; *) [ -n \"$FRESH\" ] || case \" $MISSING \" in\n"
         "  *\" $p \"*) ;; *) echo \"$p install ok installed\" ;; esac ;; esac; done");
    // Another program holds the package manager's lock LOCK (dpkg's, or the package lists') for
    // the first HELD tries of `apt-get COMMAND`: apt fails at once, as apt 2.6 says it.
    Stub(stubs_ / "apt-get",
         "case \"$1\" in \"$LOCKED\")\n"
         "  [ $(grep -c \"^apt-get $LOCKED \" '" +
             calls_.string() +
             "') -gt \"${HELD:-0}\" ] && exit 0\n"
             "  echo \"E: Could not get lock $LOCK. It is held by process $HOLDER (tests_plugin)\" "
             ">&2\n"
             "  echo \"E: Unable to acquire the dpkg frontend lock ($LOCK), is another process "
             "using "
             "it?\" >&2\n"
             "  exit 100 ;;\nesac");
    // The user (root unless USER_ID says otherwise); sudo runs its command as root, once asked.
    Script(stubs_ / "id", "[ -n \"$AS_ROOT\" ] && echo 0 || echo \"${USER_ID:-0}\"");
    Stub(stubs_ / "sudo", "echo '[sudo] password for user:' >&2; AS_ROOT=1 exec \"$@\"");
    // The locales: a fresh machine has only C's; "locale -a" is a question, not noted.
    Script(stubs_ / "locale",
           "printf 'C\\nC.utf8\\nPOSIX\\n'; [ -n \"$FRESH\" ] || echo de_DE.utf8");
    Stub(stubs_ / "localedef", "");
  }

  // A program that notes "NAME ARGUMENTS" in the calls file, then runs `body`.
  void Stub(const fs::path& program, const std::string& body) {
    Script(program, "printf '%s\\n' \"${0##*/} $*\" >>'" + calls_.string() + "'\n" + body);
  }

  // A shell script that runs `body`.
  static void Script(const fs::path& program, const std::string& body) {
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(program, fs::perms::owner_all);
  }

  ProgramRun Run(const Strings& arguments, const Strings& settings = {},
                 const std::string& path = "/usr/bin:/bin") {
    Strings environment = {"PATH=" + stubs_.string() + ":" + path};
    environment.insert(environment.end(), settings.begin(), settings.end());
    Strings argv = {(tree_ / "run").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCollecting(argv, &environment);
  }

  Strings Calls() const {
    Strings lines;
    std::ifstream in(calls_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The calls that start with `start`.
  Strings CallsOf(const std::string& start) const {
    Strings found;
    for (const std::string& call : Calls())
      if (call.starts_with(start)) found.push_back(call);
    return found;
  }

  // The packages the last "apt-get install" of a run on a fresh machine asked for.
  std::set<std::string> Installed(const Strings& arguments) {
    fs::remove(calls_);
    const ProgramRun run = Run(arguments, {"FRESH=1"});
    EXPECT_EQ(run.status, 0) << run.output;
    const Strings installs = CallsOf("apt-get install");
    if (installs.empty()) return {};
    std::istringstream words(installs.back());
    std::set<std::string> packages;
    for (std::string word; words >> word;)
      if (!word.starts_with("-") && word != "apt-get" && word != "install") packages.insert(word);
    return packages;
  }

  TempFolder folder_;
  const fs::path tree_ = folder_ / "tree";
  const fs::path stubs_ = folder_ / "stubs";
  const fs::path calls_ = folder_ / "calls";
};

TEST_F(RunScriptTest, HelpAndWrongArgumentsAnswerAtOnceWithoutInstallingOrBuilding) {
  const std::string project = (folder_ / "my.qn1").string();
  std::ofstream(project) << "project";
  struct Case {
    Strings arguments;
    int status;
    std::string says;  // a part of what it prints
  };
  std::vector<Case> cases = {
      {{"--help"}, 0, "./run bundle PROJECT OUT.so"},
      {{"bogus"}, 2, "./run: no command 'bogus'"},
      {{"test", "bogus"}, 2, "./run test: no preset 'bogus' (the presets: release dist debug"},
      {{"test", "--busy", "0"}, 2, "./run test: --busy needs a number of runs, not '0'"},
      {{"test", "asan", "--busy", "2", "--cores", "two"}, 2, "--cores needs a list such as 0,1"},
      {{"build", "asan", "-j2"}, 2, "./run build: unexpected argument '-j2'"},
      {{"fuzz", "--seconds"}, 2, "./run fuzz: '--seconds' is not a number of seconds"},
      {{"fuzz", "0"}, 2, "'0' is not a number of seconds"},
      {{"fuzz", "60", "2m"}, 2, "'2m' is not a number of seconds"},
      {{"fuzz", "60", "120", "5"}, 2, "./run fuzz: unexpected argument '5'"},
      {{"bench", "--filter"}, 2, "./run bench: unexpected argument '--filter'"},
      {{"bundle", project}, 2, "./run bundle: expected PROJECT and OUT.so"},
      {{"bundle", "missing.qn1", "out.so"}, 2, "./run bundle: no project file 'missing.qn1'"},
      {{"bundle", project, "/no/such/folder/out.so"}, 2, "no folder for '/no/such/folder/out.so'"},
      {{"format", "--check", "a.cpp"}, 2, "./run format: unexpected argument 'a.cpp'"},
      {{"deps", "tests"}, 2, "./run deps: unexpected argument 'tests'"},
      // No command: the list, and a failure, so that a script meaning "./run test" does not pass.
      {{}, 2, "./run: no command given"},
  };
  for (const char* command :
       {"demo", "test", "build", "fuzz", "bench", "bundle", "format", "deps"}) {
    const std::string usage = "usage:\n  ./run " + std::string(command) + " ";
    cases.push_back({{command, "--help"}, 0, usage});
    cases.push_back({{command, "-h"}, 0, usage});
    cases.push_back({{command, "bogus"}, 2, usage});
  }
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += " " + a;
    SCOPED_TRACE("./run" + shown);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Run(c.arguments);
    // A hang guard: nothing here waits (a build would take minutes), a busy machine included.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
    EXPECT_EQ(Calls(), Strings{}) << "nothing installed, configured or built";
  }
}

// What .ci/run and users give reaches CMake, CTest, the fuzz targets and clang-format.
TEST_F(RunScriptTest, ValidArgumentsReachTheBuildTheTestsTheFuzzerAndTheFormatter) {
  const std::string build = "cmake --build --preset ";
  struct Case {
    Strings arguments;
    Strings settings;
    Strings calls;  // the starts of calls made, in order
  };
  const Case cases[] = {
      {{"test", "release", "-L", "plugin|layers"},
       {"BUILD_TARGETS=tests_plugin include_rules"},
       {"cmake --preset release ", build + "release --target tests_plugin include_rules",
        "ctest --test-dir build/release --output-on-failure"}},
      {{"test", "asan"},
       {},
       {"cmake --preset asan ", build + "asan", "ctest --test-dir build/asan"}},
      {{"test", "tsan", "-L", "^(engine)$"},
       {},
       {"cmake --preset tsan ", build + "tsan", "ctest --test-dir build/tsan"}},
      {{"test", "-R", "Some"},
       {},
       {"cmake --preset release ", build + "release", "ctest --test-dir build/release"}},
      {{"build", "tsan"},
       {"BUILD_TARGETS=tests_engine"},
       {"cmake --preset tsan ", build + "tsan --target tests_engine"}},
      {{"fuzz", "60", "120"},
       {},
       {"cmake --preset asan ", build + "asan --target fuzz_all", "fuzz_toy "}},
      {{"format", "--check"}, {}, {"git ls-files", "clang-format-14 --dry-run a.cpp"}},
  };
  Stub(tree_ / "build/asan/tests/fuzz/fuzz_toy", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    fs::remove(calls_);
    const ProgramRun run = Run(c.arguments, c.settings);
    EXPECT_EQ(run.status, 0) << run.output;
    Strings made;
    for (const std::string& call : Calls())
      if (!call.starts_with("dpkg-query")) made.push_back(call);
    ASSERT_EQ(made.size(), c.calls.size()) << run.output;
    for (std::size_t i = 0; i < made.size(); ++i)
      EXPECT_TRUE(made[i].starts_with(c.calls[i])) << made[i] << "\nexpected: " << c.calls[i];
    // CTest and the fuzz targets get the rest as given.
    if (c.arguments.front() == "test" && c.arguments.size() > 2) {
      EXPECT_TRUE(made.back().ends_with(" " + c.arguments[c.arguments.size() - 2] + " " +
                                        c.arguments.back()))
          << made.back();
    }
    if (c.arguments.front() == "fuzz") {
      EXPECT_NE(made.back().find(" -max_total_time=60 "), std::string::npos) << made.back();
    }
  }
}

// The suite run again and again on two busy cores: every run goes to CTest pinned to the cores
// given, as many tests at a time as they are, and the tests that failed are listed with their run.
TEST_F(RunScriptTest, BusyRunsListEachFailingTestWithItsRunAndFail) {
  // Pins nothing, but notes the cores; CTest's second run fails one test.
  Stub(stubs_ / "taskset", "shift 2; exec \"$@\"");
  Stub(stubs_ / "ctest", "[ $(grep -c '^ctest' '" + calls_.string() +
                             "') = 2 ] || exit 0\n"
                             "echo '[  FAILED  ] Suite.Flaky (12 ms)'; echo '[  FAILED  ] "
                             "Suite.Flaky, where'; exit 8");
  const ProgramRun run = Run({"test", "--busy", "3", "--cores", "2,3", "-L", "plugin"});
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Failed in the busy runs"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n  run 2: Suite.Flaky\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("run 1:"), std::string::npos) << run.output;
  const Strings pinned = CallsOf("taskset");
  ASSERT_EQ(pinned.size(), 3u) << run.output;
  for (const std::string& call : pinned) EXPECT_TRUE(call.starts_with("taskset -c 2,3 ")) << call;
  const Strings runs = CallsOf("ctest");
  ASSERT_EQ(runs.size(), 3u);
  for (const std::string& call : runs)
    EXPECT_EQ(call, "ctest --test-dir build/release --output-on-failure -j 2 -L plugin");
  EXPECT_EQ(CallsOf("cmake --build").size(), 1u) << "built once";

  fs::remove(calls_);
  Stub(stubs_ / "ctest", "");
  const ProgramRun passing = Run({"test", "asan", "--busy", "2"});
  EXPECT_EQ(passing.status, 0) << passing.output;
  EXPECT_NE(passing.output.find("All 2 busy runs passed"), std::string::npos) << passing.output;
  EXPECT_EQ(CallsOf("taskset -c 0,1 ").size(), 2u);
  EXPECT_EQ(CallsOf("ctest --test-dir build/asan").size(), 2u);
}

TEST_F(RunScriptTest, BundlingOnAFreshMachineInstallsOnlyTheBuildPackages) {
  for (const char* tool : {"quillon_bundle", "quillon_offline", "quillon_demo_project"})
    Stub(tree_ / "build/dist" / tool, "");
  const std::string project = (folder_ / "my.qn1").string();
  std::ofstream(project) << "project";
  const std::string output = (folder_ / "My.so").string();

  const std::set<std::string> everything = Installed({"deps"});
  const std::set<std::string> buildOnly = Installed({"deps", "build"});
  EXPECT_EQ(Installed({"bundle", project, output}), buildOnly);
  EXPECT_EQ(CallsOf("quillon_bundle"),
            Strings{"quillon_bundle build/dist/quillon.so " + project + " " + output});
  EXPECT_EQ(Installed({"demo"}), buildOnly);
  for (const char* needed : {"cmake", "ninja-build", "g++", "libtinyxml-dev", "libx11-dev"})
    EXPECT_TRUE(buildOnly.contains(needed)) << needed;
  for (const char* test : {"clang", "libgtest-dev", "xvfb", "qtractor", "dragonfly-reverb-vst"}) {
    EXPECT_TRUE(everything.contains(test)) << test;
    EXPECT_FALSE(buildOnly.contains(test)) << test;
  }
  EXPECT_TRUE(
      std::includes(everything.begin(), everything.end(), buildOnly.begin(), buildOnly.end()));
}

// The build's progress reaches the user as it happens, and an interrupted bundle leaves nothing in
// the temporary folder. The bundler's own report stays on standard output, apart from the build.
TEST_F(RunScriptTest, BundlingShowsTheBuildsProgressAndAnInterruptLeavesNoFileBehind) {
  Stub(tree_ / "build/dist/quillon_bundle", "echo 'Wrote My.so'");
  const std::string project = (folder_ / "my.qn1").string();
  std::ofstream(project) << "project";
  const fs::path temporary = folder_ / "tmp";
  fs::create_directories(temporary);
  const Strings settings = {"TMPDIR=" + temporary.string()};

  Stub(stubs_ / "cmake",
       "if [ \"$1\" = --build ]; then echo '[2/2] Linking CXX shared module quillon.so'; fi");
  ProgramRun run = Run({"bundle", project, (folder_ / "My.so").string()}, settings);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[2/2] Linking CXX shared module quillon.so"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Wrote My.so"), std::string::npos) << run.output;

  // Interrupted in the build, as Ctrl-C interrupts the command and the build it waits for.
  Stub(stubs_ / "cmake", "if [ \"$1\" = --build ]; then kill -INT $PPID; kill -INT $$; fi");
  fs::remove(calls_);
  run = Run({"bundle", project, (folder_ / "My.so").string()}, settings);
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_TRUE(CallsOf("quillon_bundle").empty()) << "nothing bundled after the interrupt";
  EXPECT_TRUE(fs::is_empty(temporary)) << fs::directory_iterator(temporary)->path();
}

// The tests read and write numbers under a comma-decimal locale too: a fresh machine gets one
// with the test packages, and only with them.
TEST_F(RunScriptTest, TheTestPackagesComeWithACommaDecimalLocale) {
  const std::string makesIt = "localedef -i de_DE -c -f UTF-8 de_DE.UTF-8";
  for (const char* command : {"deps", "test"}) {
    fs::remove(calls_);
    EXPECT_EQ(Run({command}, {"FRESH=1"}).status, 0) << command;
    EXPECT_EQ(CallsOf("localedef"), Strings{makesIt}) << command;
    const Strings installs = CallsOf("apt-get install");
    ASSERT_FALSE(installs.empty()) << command;
    EXPECT_NE(installs.back().find(" locales"), std::string::npos) << installs.back();
  }
  fs::remove(calls_);
  EXPECT_EQ(Run({"deps"}).status, 0);
  EXPECT_TRUE(CallsOf("localedef").empty()) << "a machine that has one keeps it";
  fs::remove(calls_);
  EXPECT_EQ(Run({"deps", "build"}, {"FRESH=1"}).status, 0);
  EXPECT_TRUE(CallsOf("localedef").empty()) << "a build alone needs no locale";
}

// Another program installing packages (an unattended upgrade, a first boot's set-up) holds the
// package manager's lock: dpkg's while it installs, the package lists' while it updates them.
// ./run says once that it waits and for what, and installs when the lock is free; past its
// bound it stops before building, naming the program that holds the lock.
TEST_F(RunScriptTest, ABusyPackageManagerIsWaitedForABoundedTime) {
  const std::string holder = "HOLDER=" + std::to_string(getpid());
  struct Case {
    std::string command, lock;
  };
  const Case cases[] = {{"install", "/var/lib/dpkg/lock-frontend"},
                        {"update", "/var/lib/apt/lists/lock"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Strings lock = {"FRESH=1", "LOCKED=" + c.command, "LOCK=" + c.lock, holder};
    Strings briefly = lock;
    briefly.insert(briefly.end(), {"HELD=2", "QUILLON_APT_LOCK_WAIT=600"});
    fs::remove(calls_);
    ProgramRun run = Run({"test"}, briefly);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string waiting =
        "Waiting, at most 600 s, for the package manager: " + c.lock + ". It is held by process ";
    const auto said = run.output.find(waiting);
    EXPECT_NE(said, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Waiting", said + 1), std::string::npos) << "said once";
    EXPECT_EQ(CallsOf("apt-get " + c.command).size(), 3u) << "tried until it was free";
    EXPECT_EQ(CallsOf("cmake --build").size(), 1u) << "then built";

    fs::remove(calls_);
    Strings tooLong = lock;
    tooLong.insert(tooLong.end(), {"HELD=1000", "QUILLON_APT_LOCK_WAIT=2"});
    run = Run({"test"}, tooLong);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("./run: the package manager is still busy after 2 s: could not get "
                              "lock " +
                              c.lock + ". It is held by process " + std::to_string(getpid()) +
                              " (tests_plugin)\n  process " + std::to_string(getpid()) + ": "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("When it has finished, run this command again"), std::string::npos)
        << run.output;
    EXPECT_GE(CallsOf("apt-get " + c.command).size(), 2u) << "tried again";
    EXPECT_EQ(CallsOf("cmake"), Strings{}) << "nothing built";
  }
}

// A user who is not root needs root only for a missing package: asked for sudo's password once,
// after the list; without sudo, the list and a stop before building. The package database is
// read once, and a machine that has every package asks nothing.
TEST_F(RunScriptTest, AUserWhoIsNotRootIsAskedForSudoOnlyForAMissingPackage) {
  const Strings user = {"USER_ID=1000", "MISSING=python3-mido xvfb"};
  ProgramRun run = Run({"test"}, user);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(CallsOf("sudo"),
            Strings{"sudo env QUILLON_APT_LOCK_WAIT=600 " + (tree_ / "run").string() + " deps"});
  const auto listed = run.output.find("Missing packages: xvfb python3-mido\n");
  const auto asked = run.output.find("[sudo] password");
  EXPECT_LT(listed, asked) << run.output;
  EXPECT_EQ(run.output.find("[sudo] password", asked + 1), std::string::npos) << "asked once";
  EXPECT_EQ(CallsOf("apt-get install"),
            Strings{"apt-get install -y -qq --no-install-recommends xvfb python3-mido"});
  EXPECT_EQ(CallsOf("dpkg-query").size(), 2u) << "once as the user, once as root";
  EXPECT_EQ(CallsOf("cmake --build").size(), 1u) << "then built";

  fs::remove(calls_);
  run = Run({"test"}, {"USER_ID=1000"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(CallsOf("dpkg-query").size(), 1u) << "the package database read once";
  EXPECT_TRUE(CallsOf("sudo").empty()) << "nothing asked";
  EXPECT_TRUE(CallsOf("apt-get").empty());
  EXPECT_EQ(CallsOf("cmake --build").size(), 1u);

  // No sudo: every program but sudo on the PATH.
  const fs::path noSudo = folder_ / "nosudo";
  fs::create_directories(noSudo);
  for (const auto& entry : fs::directory_iterator("/usr/bin"))
    if (entry.path().filename() != "sudo")
      fs::create_symlink(entry.path(), noSudo / entry.path().filename());
  fs::remove(stubs_ / "sudo");
  fs::remove(calls_);
  run = Run({"test"}, user, noSudo.string());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("./run test: these packages are missing, and only root can install "
                            "them:\n  xvfb python3-mido\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("then run ./run test again"), std::string::npos) << run.output;
  EXPECT_EQ(CallsOf("dpkg-query").size(), 1u);
  EXPECT_EQ(Calls().size(), 1u) << "nothing installed or built";
}

// Every build CI makes (the optimised one, both sanitizer ones, the fuzz targets') turns a
// compiler warning into an error; ./run alone leaves warnings as they are.
TEST_F(RunScriptTest, EveryBuildCiMakesFailsOnAWarning) {
  Script(tree_ / "tests/engine/EngineThreadTest.cpp", "ThreadTest");
  Stub(tree_ / "build/asan/tests/fuzz/fuzz_toy", "");
  const Strings environment = {"PATH=" + stubs_.string() + ":/usr/bin:/bin"};
  const ProgramRun ci = RunCollecting({(tree_ / ".ci/run").string()}, &environment);
  ASSERT_EQ(ci.status, 0) << ci.output;
  const Strings configures = CallsOf("cmake --preset");
  std::set<std::string> presets;
  for (const std::string& call : configures) {
    presets.insert(call.substr(0, call.find(' ', std::string("cmake --preset ").size())));
    EXPECT_NE(call.find(" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON"), std::string::npos) << call;
  }
  EXPECT_EQ(presets, (std::set<std::string>{"cmake --preset release", "cmake --preset asan",
                                            "cmake --preset tsan"}));
  EXPECT_NE(CallsOf("cmake --build --preset asan --target fuzz_all"), Strings{});

  fs::remove(calls_);
  EXPECT_EQ(Run({"test"}).status, 0);
  EXPECT_NE(CallsOf("cmake --preset release").at(0).find(" -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF"),
            std::string::npos);
}

// CI builds each sanitizer preset ahead, at the idle scheduling class, while the step before runs
// its tests; a step's own build runs as usual, and never while a build of its preset is running.
TEST_F(RunScriptTest, CiBuildsTheNextPresetAheadAtTheIdleClassAndNeverOnePresetTwiceAtOnce) {
  // Each build notes its scheduling class and session, takes a moment (one ahead outlasts the step
  // before), then notes its end.
  Stub(stubs_ / "cmake",
       "[ \"$1\" = --build ] || exit 0\n"
       "policy=$(chrt -p $$ | sed -n 's/.*policy: //p')\n"
       "echo \"class $3 $policy $(ps -o sid= -p $$)\" >>'" +
           calls_.string() +
           "'\n"
           "[ $policy = SCHED_IDLE ] && sleep 3 || sleep 0.3\n"
           "echo \"built $3\" >>'" +
           calls_.string() + "'");
  Script(tree_ / "tests/engine/EngineThreadTest.cpp", "ThreadTest");
  Stub(tree_ / "build/asan/tests/fuzz/fuzz_toy", "");
  const Strings environment = {"PATH=" + stubs_.string() + ":/usr/bin:/bin"};
  const ProgramRun ci = RunCollecting({(tree_ / ".ci/run").string()}, &environment);
  ASSERT_EQ(ci.status, 0) << ci.output;
  std::set<std::string> building, sessions;
  Strings classes;
  for (const std::string& call : Calls()) {
    std::istringstream words(call);
    std::string word, preset, policy, session;
    words >> word >> preset >> policy >> session;
    if (word == "class") {
      // A session of its own would be a scheduling group of its own (autogroup), as large as CI's.
      sessions.insert(session);
      EXPECT_TRUE(building.insert(preset).second) << "two builds of " << preset << " at once";
      classes.push_back(preset + " " + policy);
    } else if (word == "built") {
      building.erase(preset);
    }
  }
  // The fuzz step builds its targets in the asan preset too.
  EXPECT_EQ(
      std::multiset<std::string>(classes.begin(), classes.end()),
      (std::multiset<std::string>{"release SCHED_OTHER", "asan SCHED_IDLE", "asan SCHED_OTHER",
                                  "tsan SCHED_IDLE", "tsan SCHED_OTHER", "asan SCHED_OTHER"}))
      << ci.output;
  EXPECT_EQ(sessions.size(), 1u) << "every build in CI's session";
}

// CI proves the README's test command: its optimised step makes the calls `./run test` makes on
// its own (CI only adds its warnings as errors), so a test that fails one way fails the other.
TEST_F(RunScriptTest, CiRunsTheReadmesTestCommandAsItIs) {
  std::ifstream readme(fs::path(QUILLON_SOURCE_DIR) / "README.md");
  const std::string readmeText{std::istreambuf_iterator<char>(readme), {}};
  ASSERT_NE(readmeText.find("\n./run test     #"), std::string::npos) << "the README's command";

  // The calls a release step makes, its warnings setting left out.
  const auto releaseCalls = [this] {
    Strings found;
    for (std::string call : Calls()) {
      if (call.find("release") == std::string::npos) continue;
      const std::string setting = " -DCMAKE_COMPILE_WARNING_AS_ERROR=";
      if (const auto at = call.find(setting); at != std::string::npos)
        call.erase(at, call.find(' ', at + 1) - at);
      found.push_back(call);
    }
    return found;
  };
  EXPECT_EQ(Run({"test"}).status, 0);
  const Strings readmes = releaseCalls();
  ASSERT_EQ(readmes.size(), 3u) << "configure, build, run";
  EXPECT_NE(readmes[0].find(" -DQUILLON_TEST_SHARDS=8"), std::string::npos) << readmes[0];
  EXPECT_EQ(readmes[1], "cmake --build --preset release") << "everything but the benchmarks";

  fs::remove(calls_);
  Script(tree_ / "tests/engine/EngineThreadTest.cpp", "ThreadTest");
  Stub(tree_ / "build/asan/tests/fuzz/fuzz_toy", "");
  const Strings environment = {"PATH=" + stubs_.string() + ":/usr/bin:/bin"};
  const ProgramRun ci = RunCollecting({(tree_ / ".ci/run").string()}, &environment);
  ASSERT_EQ(ci.status, 0) << ci.output;
  EXPECT_EQ(releaseCalls(), readmes);
}

}  // namespace
}  // namespace quillon::test
