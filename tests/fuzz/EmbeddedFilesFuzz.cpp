// libFuzzer target: any bytes as the start of a project (the header with its embedded files),
// whose files are then extracted into a scratch data folder in which a link to a folder outside
// was planted. It never crashes, and nothing is ever written outside the data folder.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/archive/CArchive.h"
#include "platform/gui/MessageBox.h"
#include "plugin/project/ProjectHeader.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/app/TestApp.h"

namespace {

namespace fs = std::filesystem;

class SilentBoxes final : public quillon::platform::MessageBoxSink {
 public:
  std::optional<int> Show(const quillon::platform::MessageBoxRequest&) override {
    return std::nullopt;
  }
};

struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quillon-embedded-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::ofstream(root / "Fuzz.so") << "image";
    fs::create_directories(root / "outside");
    quillon::platform::InstallMessageBoxSink(std::make_shared<SilentBoxes>());
  }
  ~Scratch() { fs::remove_all(root); }
  fs::path root;
};

// Everything in the scratch folder outside the data folder is what the setup made.
bool NothingEscaped(const fs::path& root) {
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const fs::path name = entry.path().filename();
    if (name != "Fuzz.so" && name != "Fuzz" && name != "outside") return false;
  }
  return fs::is_empty(root / "outside");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  static Scratch scratch;
  const fs::path folder = scratch.root / "Fuzz";
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::create_symlink(scratch.root / "outside" / "Planted.dll", folder / "Planted.dll");
  EmbeddedFileList files;
  try {
    platform::CArchive ar({data, size});
    ProjectHeader header;
    ReadProjectHeader(ar, header, files);
  } catch (const platform::CArchiveException&) {
  }
  ModuleFactory registry;
  test::TestApp app(scratch.root / "Fuzz.so");
  app.UseModuleRegistry(registry);
  app.ExtractEmbeddedFiles(std::move(files));
  if (!NothingEscaped(scratch.root)) std::abort();
  return 0;
}
