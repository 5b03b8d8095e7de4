#pragma once
// A CQuillonAppBase with a handle registry of its own and recorded engine requests, for the
// application's tests. Test thread only (apart from AddIdleClient).

#include <functional>

#include "engine/handles/HandleRegistry.h"
#include "plugin/app/CQuillonAppBase.h"

namespace quillon::test {

class TestApp : public CQuillonAppBase {
 public:
  explicit TestApp(std::filesystem::path libraryPath = "/tmp/quillon-test/Synth.so")
      : CQuillonAppBase(std::move(libraryPath)) {}

  void RequestTimeInfo() override {}
  void GetHostStrings(std::u16string& vendor, std::u16string& second) override {
    vendor = vendorText;
    second.clear();
  }
  void StopForRestart() override { ++stopsForRestart; }
  const HostTimeInfo* GetHostTimeInfo(std::int32_t) override { return nullptr; }
  std::intptr_t CallHost(std::int32_t, std::int32_t, std::intptr_t, void*, float) override {
    return 0;
  }
  void StartOutputFade(bool) override {}
  void OnFadeOutComplete() override {}

  HandleRegistry handles{7};
  std::u16string vendorText;
  int stopsForRestart = 0;
  int fadeOutAndStops = 0;

 protected:
  HandleRegistry* GetHandleRegistry() override { return &handles; }
  void FadeOutAndStop() override { ++fadeOutAndStops; }
};

// An idle client answering from a script (true once the script runs out).
class ScriptedIdleClient : public IdleClient {
 public:
  bool OnIdle() override {
    ++calls;
    if (onIdle) onIdle();
    return answers.empty() ? keep : [&] {
      bool a = answers.front();
      answers.erase(answers.begin());
      return a;
    }();
  }
  std::vector<bool> answers;
  bool keep = true;
  int calls = 0;
  std::function<void()> onIdle;
};

}  // namespace quillon::test
