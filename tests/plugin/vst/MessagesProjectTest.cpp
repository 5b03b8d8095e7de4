// Where quillon.so's messages go, with a project whose graph has a feedback loop (its message is
// said when the host resumes it, before any editor is open). messages.log in the plug-in's data
// folder: one line an entry, never written through a link or into a folder planted in its place
// (what the link names and what the folder holds stay as they were), and a log of 64 GiB (sparse)
// trimmed with the memory of its kept half only. The editor opened afterwards in a real X server
// shows the message's box once, however often it opens; of several instances, only the one that
// said it shows it, over the host window that holds it, also when the host moved the editor into
// another window after the open.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/HostProjects.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {
namespace messages_project_test {

const std::string kFeedback = "This patch contains a FEEDBACK path, Please remove.";

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// From /proc/self/status, in KiB: the resident size now, or its peak since the last reset
// (writing 5 to clear_refs resets the peak to the size now).
std::int64_t StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stoll(line.substr(field.size() + 1));
  return -1;
}

class MessagesProjectTest : public testing::Test {
 protected:
  // The feedback project bundled as NAME.so; its data folder is NAME/ beside it.
  std::filesystem::path Bundle(const std::string& name, const std::u16string& title = {}) {
    HostProjectOptions options;
    options.feedbackLoop = true;
    if (!title.empty()) options.title = title;
    std::filesystem::create_directories(folder_ / name);
    return BundleForTest(QUILLON_PLUGIN, WriteHostProject(options), folder_.Path(), name + ".so");
  }
  // Loads and resumes the project, which tells the user about its loop: what it wrote to
  // standard error.
  std::string LoadAndResume(InProcessHost& host, const std::string& name) {
    const std::filesystem::path plugin = Bundle(name);
    testing::internal::CaptureStderr();
    const bool loaded = host.load(plugin);
    if (loaded) host.start();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded) << host.error();
    return said;
  }

  TempFolder folder_;
};

// A link to a file outside, or a folder with a file in it, planted as messages.log: the message
// still reaches standard error; the log is refused and nothing planted changes.
TEST_F(MessagesProjectTest, APlantedLinkOrFolderAsTheLogIsLeftAsItWas) {
  const std::string kept = "the user's own text\n";
  const auto outside = folder_ / "outside.txt";
  for (const bool link : {true, false}) {
    const std::string name = link ? "Linked" : "Folder";
    SCOPED_TRACE(name);
    std::ofstream(outside) << kept;
    const auto log = folder_ / name / "messages.log";
    std::filesystem::create_directories(folder_ / name);
    if (link) {
      std::filesystem::create_symlink(outside, log);
    } else {
      std::filesystem::create_directory(log);
      std::ofstream(log / "inside.txt") << kept;
    }
    InProcessHost host;
    EXPECT_EQ(Occurrences(LoadAndResume(host, name), kFeedback), 1u);
    host.close();
    EXPECT_EQ(std::filesystem::is_symlink(log), link);
    EXPECT_EQ(ReadText(outside), kept);
    if (!link) {
      EXPECT_EQ(ReadText(log / "inside.txt"), kept);
    }
  }
}

// A 64 GiB messages.log of holes (no disk): the message takes its place, with no more than a few
// MiB of memory (the old half of the log is not read), and the hole file is gone.
TEST_F(MessagesProjectTest, ASixtyFourGibLogIsTrimmedWithBoundedMemory) {
  constexpr std::int64_t kSize = std::int64_t{64} << 30;
  const auto log = folder_ / "Huge" / "messages.log";
  std::filesystem::create_directories(log.parent_path());
  {
    std::ofstream(log) << "";
    ASSERT_EQ(::truncate(log.c_str(), kSize), 0) << "the file system has no sparse files";
  }
  InProcessHost host;
  const std::filesystem::path plugin = Bundle("Huge");
  ASSERT_TRUE(host.load(plugin)) << host.error();
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::int64_t before = StatusKib("VmRSS");
  testing::internal::CaptureStderr();
  host.start();
  testing::internal::GetCapturedStderr();
  const std::int64_t peak = StatusKib("VmHWM");
  host.close();
  EXPECT_LT(peak - before, 64 * 1024) << "KiB more at the peak";
  EXPECT_LT(std::filesystem::file_size(log), 1024u);
  const std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(kFeedback), std::string::npos) << lines[0];
}

// The message of a resume before any editor opens: standard error and the log at once, the box
// when the editor first opens, and no box in three more opens (nor after another resume, which
// finds the loop again). Every line of the log is an entry, none blank.
TEST_F(MessagesProjectTest, AMessageSaidBeforeTheEditorOpensIsShownOnceWhenItOpens) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  InProcessHost host;
  EXPECT_EQ(Occurrences(LoadAndResume(host, "Loop"), kFeedback), 1u);
  X11TestHost parent(320, 180);
  const std::vector<unsigned long> before = parent.TopLevelWindows();
  auto newTopLevels = [&] { return parent.NewTopLevelWindows(before); };
  auto idle = [&](int times) {
    for (int i = 0; i < times; ++i) {
      host.dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  int boxes = 0;
  for (int open = 0; open < 4; ++open) {
    SCOPED_TRACE(open);
    if (open == 2) {  // the host suspends and resumes: the loop is found, and said, again
      host.suspend();
      testing::internal::CaptureStderr();
      host.resume();
      testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
    idle(10);
    const std::vector<unsigned long> shown = newTopLevels();
    boxes += static_cast<int>(shown.size());
    // The user reads it and presses Enter, which answers its only button.
    for (const unsigned long box : shown) {
      parent.SendKey(box, true, XK_Return);
      parent.SendKey(box, false, XK_Return);
    }
    for (int i = 0; i < 200 && !newTopLevels().empty(); ++i) idle(1);
    EXPECT_TRUE(newTopLevels().empty()) << "the box went with its answer";
    host.dispatch(vst2::effEditClose);
  }
  host.close();
  EXPECT_EQ(boxes, 1);
  const std::vector<std::string> lines = Lines(folder_ / "Loop" / "messages.log");
  ASSERT_FALSE(lines.empty());
  const std::regex entry(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC .+)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, entry)) << line;
  EXPECT_EQ(Occurrences(ReadText(folder_ / "Loop" / "messages.log"), kFeedback), 1u);
}

// Three instances of one plug-in in one process, each its host's: one says its loop and closes
// without its editor ever opening; one opens its editor and says nothing; one says its loop while
// the other's editor is open. Only its own editor shows its box, when it opens: a dialog window
// titled with the plug-in's name as hosts see it (UTF-8 in _NET_WM_NAME), transient for the
// host's top-level window that holds the editor in a part of it, and centred over that window.
TEST_F(MessagesProjectTest, AMessageShowsOnlyOverItsOwnInstancesEditorTitledWithItsName) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  const std::filesystem::path plugin = Bundle("Loops", u"Boucle \u00e0 retour");
  InProcessHost closing, quiet, speaking;
  testing::internal::CaptureStderr();
  const bool loaded = closing.load(plugin) && quiet.load(plugin) && speaking.load(plugin);
  if (loaded) {
    closing.start();
    closing.close();
  }
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Occurrences(said, kFeedback), 1u);

  X11TestHost quietHost(320, 200);
  X11TestHost speakingHost(480, 320);
  speakingHost.MoveTo(300, 200);
  const unsigned long holder = speakingHost.AddChildWindow(20, 30, 400, 260);
  const std::vector<unsigned long> before = quietHost.TopLevelWindows();
  auto newTopLevels = [&] { return quietHost.NewTopLevelWindows(before); };
  auto idle = [&](int times) {
    for (int i = 0; i < times; ++i) {
      quiet.dispatch(vst2::effEditIdle);
      speaking.dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  ASSERT_EQ(quiet.dispatch(vst2::effEditOpen, 0, 0, quietHost.WindowHandle()), 1);
  testing::internal::CaptureStderr();
  speaking.start();
  said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Occurrences(said, kFeedback), 1u);
  idle(20);
  EXPECT_TRUE(newTopLevels().empty()) << "another instance's editor shows no box of the others";

  ASSERT_EQ(speaking.dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(holder)), 1);
  std::vector<unsigned long> shown;
  for (int i = 0; i < 200 && shown.empty(); ++i) {
    idle(1);
    shown = newTopLevels();
  }
  idle(10);
  shown = newTopLevels();
  ASSERT_EQ(shown.size(), 1u) << "its own box, once";
  const unsigned long box = shown[0];
  EXPECT_EQ(speakingHost.PropertyText(box, "_NET_WM_NAME"), "Boucle \xC3\xA0 retour");
  EXPECT_EQ(speakingHost.PropertyText(box, "WM_NAME"), "Boucle \xE0 retour") << "Latin-1";
  EXPECT_EQ(speakingHost.PropertyText(box, "WM_CLASS"), "quillon/Quillon");
  EXPECT_EQ(speakingHost.PropertyText(box, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG");
  EXPECT_EQ(speakingHost.PropertyText(box, "WM_TRANSIENT_FOR"),
            std::to_string(reinterpret_cast<std::uintptr_t>(speakingHost.WindowHandle())));
  const X11TestHost::Placement over = speakingHost.PlacementOf(box);
  EXPECT_GT(over.width, 0);
  EXPECT_NEAR(over.x + over.width / 2, 480 / 2, 1) << "centred over the host's window";
  EXPECT_NEAR(over.y + over.height / 2, 320 / 2, 1);

  speakingHost.SendKey(box, true, XK_Return);
  speakingHost.SendKey(box, false, XK_Return);
  for (int i = 0; i < 200 && !newTopLevels().empty(); ++i) idle(1);
  EXPECT_TRUE(newTopLevels().empty()) << "the box went with its answer";
  speaking.dispatch(vst2::effEditClose);
  quiet.dispatch(vst2::effEditClose);
  EXPECT_EQ(speakingHost.Errors(), 0u);
}

// Hosts that move the editor's window after the open: one opens the editor in a window of its own
// and then embeds that window into its frame; one replaces its window by another, moves the editor
// there and destroys the first, right after the open or while the box is up. The box of the
// message said before the editor opened shows over the frame that holds the editor when it shows,
// and follows it: transient for that frame and centred over it.
TEST_F(MessagesProjectTest, TheBoxGoesOverTheFrameThatHoldsTheEditorWhereverTheHostMovedIt) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  enum class Habit { embeds, replaces, replacesWhileTheBoxIsUp };
  const std::filesystem::path plugin = Bundle("Moved");
  for (const Habit habit : {Habit::embeds, Habit::replaces, Habit::replacesWhileTheBoxIsUp}) {
    SCOPED_TRACE(static_cast<int>(habit));
    InProcessHost host;
    testing::internal::CaptureStderr();
    const bool loaded = host.load(plugin);
    if (loaded) host.start();
    EXPECT_EQ(Occurrences(testing::internal::GetCapturedStderr(), kFeedback), 1u);
    ASSERT_TRUE(loaded) << host.error();
    X11TestHost opening(320, 200);
    X11TestHost frame(480, 320);
    frame.MoveTo(600, 380);
    const auto frameId = reinterpret_cast<std::uintptr_t>(frame.WindowHandle());
    const auto openingId = reinterpret_cast<std::uintptr_t>(opening.WindowHandle());
    const std::vector<unsigned long> before = frame.TopLevelWindows();
    auto idle = [&](int times) {
      for (int i = 0; i < times; ++i) {
        host.dispatch(vst2::effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    };
    ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, opening.WindowHandle()), 1);
    ASSERT_EQ(opening.Children().size(), 1u);
    const unsigned long editor = opening.Children()[0];
    const auto move = [&] {
      if (habit == Habit::embeds) {
        frame.Reparent(openingId, frameId, 0, 0);
      } else {
        frame.Reparent(editor, frameId, 0, 0);
        opening.DestroyWindow();
      }
    };
    if (habit != Habit::replacesWhileTheBoxIsUp) move();
    std::vector<unsigned long> shown;
    for (int i = 0; i < 200 && shown.empty(); ++i) {
      idle(1);
      shown = frame.NewTopLevelWindows(before);
    }
    ASSERT_EQ(shown.size(), 1u);
    const unsigned long box = shown[0];
    if (habit == Habit::replacesWhileTheBoxIsUp) {
      EXPECT_EQ(frame.PropertyText(box, "WM_TRANSIENT_FOR"), std::to_string(openingId));
      move();
    }
    const std::string over = std::to_string(frameId);
    for (int i = 0; i < 200 && frame.PropertyText(box, "WM_TRANSIENT_FOR") != over; ++i) idle(1);
    idle(2);
    EXPECT_EQ(frame.PropertyText(box, "WM_TRANSIENT_FOR"), over);
    const X11TestHost::Placement placed = frame.PlacementOf(box);
    EXPECT_GT(placed.width, 0);
    EXPECT_NEAR(placed.x + placed.width / 2, 480 / 2, 1) << "centred over the frame";
    EXPECT_NEAR(placed.y + placed.height / 2, 320 / 2, 1);

    EXPECT_TRUE(AnswerNewBoxes(frame, before, [&] { idle(1); }));
    host.dispatch(vst2::effEditClose);
    host.close();
    EXPECT_EQ(frame.Errors(), 0u);
  }
}

}  // namespace messages_project_test
}  // namespace
}  // namespace quillon::test
