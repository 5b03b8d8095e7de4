// Bytes read as the project inside the plug-in (already unscrambled), as the plug-in reads it;
// every project the loader accepts is then built into its DSP graph under a real engine and
// plays one block. A refusal, or a loop the build reports, is an expected outcome; a crash, a
// sanitizer report or a leak is a fault.

#include <cstddef>
#include <cstdint>

#include "engine/master/QnAudioMaster.h"
#include "platform/archive/CArchive.h"
#include "plugin/project/CQuillonDocBase.h"
#include "registry/ModuleFactory.h"
#include "tests/fuzz/ProjectFuzzing.h"
#include "tests/plugin/app/TestApp.h"

namespace {

// The application whose engine builds the loaded document's graph.
class PlayingApp final : public quillon::test::TestApp {
 public:
  using TestApp::TestApp;
  quillon::CQuillonDocVST* document = nullptr;

 protected:
  quillon::HostGraph* GetHostGraph() override {
    return document ? document->GetHostGraph() : nullptr;
  }
};

constexpr std::int32_t kBlock = 96;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  fuzz::SetUpProjectReading();
  // Installed already: embedded files stay in memory, nothing is written to disk.
  ModuleFactory registry;
  registry.SetProjectInstalled();
  PlayingApp app("/nonexistent/quillon-fuzz/Play.so");
  app.UseModuleRegistry(registry);
  {
    CQuillonDocVST document(app);
    app.document = &document;
    try {
      platform::CArchive ar({data, size});
      if (document.Load(ar) && document.GetRootContainer() != nullptr) {
        app.SetSampleRate(44100.0f);
        if (app.StartEngine()) {
          app.Engine()->Start();
          app.Engine()->SetRunning(true);
          app.Engine()->Process(kBlock);
        }
      }
    } catch (const platform::CArchiveException&) {
    }
    app.ShutdownGraph();
    app.StopEngine();
    app.document = nullptr;
  }
  return 0;
}
