#include "plugin/engine/SharedEngine.h"

#include <chrono>

#include "engine/master/QnAudioMaster.h"
#include "platform/threads/Locks.h"

namespace quillon {

namespace {
constexpr int kUseWaits = 5;
constexpr std::chrono::milliseconds kUseWait{1};
}  // namespace

SharedEngine::~SharedEngine() = default;

// Sequentially consistent with Retire: a Use whose count comes after Retire's check finds no
// engine, and one whose count came before is waited for.
SharedEngine::Use SharedEngine::Acquire() {
  users_.fetch_add(1);
  return Use(users_, engine_.load());
}

void SharedEngine::Publish(QnAudioMaster* engine) { engine_.store(engine); }

bool SharedEngine::Unused() const { return users_.load() == 0; }

void SharedEngine::Retire(std::unique_ptr<QnAudioMaster> engine) {
  engine_.store(nullptr);
  retired_.push_back(std::move(engine));
  if (platform::WaitUntil([this] { return Unused(); }, kUseWaits, kUseWait)) retired_.clear();
}

}  // namespace quillon
