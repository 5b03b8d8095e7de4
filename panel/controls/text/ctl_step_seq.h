#pragma once
// The panel group that stands for a pattern sequencer's document on the panel: its model is the
// sequencer, it observes the sequencer once shown, and each rectangle it takes is handed to the
// sequencer for this group's view, so the document keeps the face's place. GUI thread only.

#include <cstdint>

#include "panel/groups/CGroup.h"

namespace quillon {

class CPattSeq;

class ctl_step_seq final : public CGroup {
 public:
  ctl_step_seq(CPattSeq& owner, std::uint8_t kind);

  void SetRect(const RECT& rect) override;
  CDocOb* GetModel() override;
  // Only starts observing the sequencer.
  void Show() override;

  std::uint8_t Kind() const { return kind_; }

 private:
  CPattSeq& owner_;
  std::uint8_t kind_;
};

}  // namespace quillon
