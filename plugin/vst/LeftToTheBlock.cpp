#include "plugin/vst/LeftToTheBlock.h"

namespace quillon {

void LeftToTheBlock::Leave(std::unique_ptr<vst2::AudioEffect> object, std::function<bool()> letGo) {
  platform::PollingWorker::Instance().Add(new LeftToTheBlock(std::move(object), std::move(letGo)));
}

// The worker drops the client when it answers false and touches it no more.
bool LeftToTheBlock::Poll() {
  if (!letGo_()) return true;
  object_.reset();
  delete this;
  return false;
}

}  // namespace quillon
