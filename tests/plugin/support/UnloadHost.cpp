// A host of its own for the tests of a host that unloads the plug-in and quits, whose end runs
// in a process of its own: quillon_test_unload_host BUNDLE quit|again loads BUNDLE, plays, opens
// the editor in a window of its own on its main thread, answers the message boxes that come up
// over it, clicks the panel once, closes the editor and the instance and unloads the library,
// then returns from main ("quit"); or ("again") finds neither the bundle nor a module library it
// loaded still mapped, so that a second load starts afresh, does it all once more and returns.
// Exit status 0 when all went so; 1, saying which step failed; 2 for wrong arguments.
#include <link.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/X11TestDisplay.h"

namespace {

namespace fs = std::filesystem;
using quillon::test::InProcessHost;
using quillon::test::X11TestHost;

// The loaded objects that are the bundle or a module library (a ".qnm" or ".qnp" file).
std::vector<std::string> Ours(const fs::path& bundle) {
  struct Search {
    fs::path bundle;
    std::vector<std::string> found;
  } search{fs::absolute(bundle), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        const fs::path path = info->dlpi_name ? info->dlpi_name : "";
        if (path == s.bundle || path.extension() == ".qnm" || path.extension() == ".qnp")
          s.found.push_back(path.string());
        return 0;
      },
      &search);
  return search.found;
}

bool Failed(const std::string& what) {
  std::cerr << "unload host: " << what << '\n';
  return false;
}

bool PlayAndUnload(const fs::path& bundle) {
  {
    InProcessHost host;
    if (!host.load(bundle)) return Failed("the bundle did not load: " + host.error());
    host.start();
    const std::vector<quillon::test::MidiEvent> note = {{20, {0x90, 60, 100}}};
    for (int b = 0; b < 4; ++b) {
      quillon::test::AudioBlock block = host.makeBlock(256);
      host.run(block, note);
    }
    if (Ours(bundle).size() < 2) return Failed("the project loaded no module library");

    X11TestHost parent(320, 240);
    const std::vector<unsigned long> before = parent.TopLevelWindows();
    if (host.dispatch(quillon::vst2::effEditOpen, 0, 0, parent.WindowHandle()) != 1)
      return Failed("the editor did not open");
    const auto idle = [&] { host.dispatch(quillon::vst2::effEditIdle); };
    for (int i = 0; i < 500 && parent.NewTopLevelWindows(before).empty(); ++i) idle();
    if (parent.NewTopLevelWindows(before).empty()) return Failed("no message box came up");
    if (!quillon::test::AnswerNewBoxes(parent, before, idle))
      return Failed("the message boxes stayed");
    const std::vector<unsigned long> editor = parent.Children();
    if (editor.empty()) return Failed("no editor window in the host's");
    if (parent.HasRealInput()) {
      parent.MovePointer(editor.front(), 2, 2);
      parent.PressButton(1, true);
      parent.PressButton(1, false);
    } else {
      parent.SendButton(editor.front(), true, 1, 2, 2);
      parent.SendButton(editor.front(), false, 1, 2, 2);
    }
    for (int i = 0; i < 5; ++i) idle();
    host.dispatch(quillon::vst2::effEditClose);
    host.close();
  }  // the host unloads the library
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "quit") != 0 && std::strcmp(argv[2], "again") != 0))
    return 2;
  if (!PlayAndUnload(argv[1])) return 1;
  if (std::strcmp(argv[2], "quit") == 0) return 0;
  if (const std::vector<std::string> left = Ours(argv[1]); !left.empty()) {
    Failed("still mapped after the unload: " + left.front());
    return 1;
  }
  return PlayAndUnload(argv[1]) ? 0 : 1;
}
