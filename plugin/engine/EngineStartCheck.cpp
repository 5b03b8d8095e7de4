/*
 * Tries an engine start on a graph and hands back the message of a failed build. Refusal lends the
 * graph to a private application whose host-facing overrides do nothing, and runs the inherited
 * StartEngine on it. The message arrives in said through the overridden ShowBuildMessage.
 */
#include "plugin/engine/EngineStartCheck.h"

#include "engine/handles/HandleRegistry.h"
#include "engine/master/QnAudioMaster.h"
#include "plugin/app/CQuillonAppBase.h"

namespace quillon {

// What StartEngine says is kept, not shown: its last word is why the engine stayed stopped.
class EngineStartCheck::App final : public CQuillonAppBase {
 public:
  App() : CQuillonAppBase({}) {}

  // Bypasses the base's ShowMessageOnce, which drops a text it has seen before, so a second graph
  // with the same message still yields it.
  void ShowBuildMessage(const std::u16string& text, std::uint32_t) override { said = text; }
  void RequestTimeInfo() override {}
  void GetHostStrings(std::u16string& vendor, std::u16string& second) override {
    vendor.clear();
    second.clear();
  }
  void StopForRestart() override {}
  const HostTimeInfo* GetHostTimeInfo(std::int32_t) override { return nullptr; }
  std::intptr_t CallHost(std::int32_t, std::int32_t, std::intptr_t, void*, float) override {
    return 0;
  }
  void StartOutputFade(bool) override {}
  void OnFadeOutComplete() override {}

  HostGraph* graph = nullptr;
  std::u16string said;

 protected:
  HandleRegistry* GetHandleRegistry() override { return &handles_; }
  HostGraph* GetHostGraph() override { return graph; }

 private:
  HandleRegistry handles_;
};

EngineStartCheck::EngineStartCheck() : app_(std::make_unique<App>()) {}

EngineStartCheck::~EngineStartCheck() = default;

IQnAudioMaster* EngineStartCheck::Engine() const { return app_->Engine(); }

std::u16string EngineStartCheck::Refusal(HostGraph& graph) {
  app_->graph = &graph;
  app_->said.clear();
  const bool started = app_->StartEngine();
  // Must come before graph is cleared: StopEngine reaches the graph through GetHostGraph to make
  // it forget its DSP objects. After a failed start the engine is already gone and this returns at
  // once.
  app_->StopEngine();
  app_->graph = nullptr;
  return started ? std::u16string() : app_->said;
}

}  // namespace quillon
