#pragma once
// The part an engine shares with the inner engine of an oversampled structure: the run list and
// the owned top structure. Run-list operations: audio thread while running, GUI thread while the
// graph is built and opened.

#include <memory>

#include "engine/master/IQnAudioMaster.h"
#include "engine/events/ModuleSkipList.h"

namespace quillon {

class AudioMasterBase : public IQnAudioMaster {
 public:
  AudioMasterBase();
  ~AudioMasterBase() override;

  void ActivateModule(EventProcessor* module) override;
  void SuspendModule(EventProcessor* module) override;
  void WakeModule(EventProcessor* module) override;

  // Takes ownership of the top structure the document built.
  void AdoptTopContainer(std::unique_ptr<ug_base> container);
  ug_base* TopContainer() const { return topContainer_.get(); }
  const ModuleSkipList& RunList() const { return runList_; }

 protected:
  ModuleSkipList& runList() { return runList_; }
  void DeleteTopContainer();

 private:
  ModuleSkipList runList_;
  std::unique_ptr<ug_base> topContainer_;
};

}  // namespace quillon
