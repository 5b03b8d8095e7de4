#include "engine/master/AudioMasterBase.h"

#include "engine/module/ug_base.h"

namespace quillon {

AudioMasterBase::AudioMasterBase() = default;

AudioMasterBase::~AudioMasterBase() = default;

void AudioMasterBase::AdoptTopContainer(std::unique_ptr<ug_base> container) {
  topContainer_ = std::move(container);
}

void AudioMasterBase::DeleteTopContainer() { topContainer_.reset(); }

void AudioMasterBase::ActivateModule(EventProcessor* module) {
  // A second insertion would corrupt the list; a module already in it stays where it is.
  if (module->IsInRunList()) return;
  EventProcessor* before = runList_.Insert(module);
  const std::int64_t end = SubBlockEndClock();
  // The walk has passed this place already when the node before it has run in this sub-block.
  const bool fromNextSubBlock = before == nullptr || before->Clock() == end;
  module->SetBlockStart(fromNextSubBlock ? end : SampleClock());
}

void AudioMasterBase::SuspendModule(EventProcessor* module) {
  if (module->IsInRunList()) runList_.Remove(module);
}

void AudioMasterBase::WakeModule(EventProcessor* module) {
  if (module->IsSleeping()) ActivateModule(module);
}

}  // namespace quillon
