/*
 * Passes a panel group's rectangle and its showing on to the sequencer it holds by reference,
 * which must therefore outlive the group.
 */
#include "panel/controls/text/ctl_step_seq.h"

#include "document/modules/CPattSeq.h"

namespace quillon {

ctl_step_seq::ctl_step_seq(CPattSeq& owner, std::uint8_t kind)
    : CGroup(&owner), owner_(owner), kind_(kind) {}

void ctl_step_seq::SetRect(const RECT& rect) {
  CGroup::SetRect(rect);
  owner_.SetRect(GetViewType(), rect);
}

CDocOb* ctl_step_seq::GetModel() { return &owner_; }

void ctl_step_seq::Show() { owner_.Attach(this); }

}  // namespace quillon
