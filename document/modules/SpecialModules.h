#pragma once
// Module documents that differ from a plain CUG only in their run-time class or in how they make
// their DSP twin; their records are CUG's. The feedback delays make two DSP objects, the sink
// (the module's own twin) and the output side, linked as partners and not wired to each other, so
// that a loop through the delay sorts without a feedback error. The output side is adopted right
// after the module and forgotten with it when the engine stops.
//
// GUI thread only.

#include "document/modules/CUG.h"

namespace quillon {

class ug_base;

class CFeedbackDelay : public CUG {
  QUILLON_DECLARE_DYNAMIC(CFeedbackDelay)

 public:
  CFeedbackDelay() = default;
  ug_base* CreateDspObject() override;
  void ConnectDsp(ug_container& structure, ug_container& patchOwner) override;
  void ForgetDspObject() override;
  ug_base* OutputSide() const { return outputSide_; }

 protected:
  // Makes the output side of the sink and links the pair; the MIDI variant overrides it.
  virtual ug_base* MakeOutputSide(ug_base& sink);

  ug_base* outputSide_ = nullptr;
};

class CFeedbackDelayMidi final : public CFeedbackDelay {
  QUILLON_DECLARE_DYNAMIC(CFeedbackDelayMidi)

 public:
  CFeedbackDelayMidi() = default;

 protected:
  ug_base* MakeOutputSide(ug_base& sink) override;
};

class CMidiAutomator final : public CUG {
  QUILLON_DECLARE_DYNAMIC(CMidiAutomator)
 public:
  CMidiAutomator() = default;
};

class CSwitch final : public CUG {
  QUILLON_DECLARE_DYNAMIC(CSwitch)
 public:
  CSwitch() = default;
};

}  // namespace quillon
