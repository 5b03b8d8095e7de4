/*
 * Gives the feedback delays a second DSP object and takes it through the same stages as the
 * module's own twin. CreateDspObject makes the pair, ConnectDsp places the output side in the
 * structure, and ForgetDspObject drops the pointer to it. The MIDI variant replaces just the
 * making step.
 */
#include "document/modules/SpecialModules.h"

#include "document/docob/ModuleTypeLink.h"
#include "document/dsp/DocumentDsp.h"
#include "engine/container/ug_container.h"
#include "engine/feedback/ug_feedback_delay.h"
#include "engine/feedback/ug_feedback_delay_midi.h"
#include "registry/Module_Info.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CFeedbackDelay, CUG, 1)
QUILLON_IMPLEMENT_SERIAL(CFeedbackDelayMidi, CFeedbackDelay, 1)
QUILLON_IMPLEMENT_SERIAL(CMidiAutomator, CUG, 1)
QUILLON_IMPLEMENT_SERIAL(CSwitch, CUG, 1)

ug_base* CFeedbackDelay::CreateDspObject() {
  ug_base* sink = CUG::CreateDspObject();
  // Assigned on every call, so a null sink also clears the pointer left by an earlier run.
  outputSide_ = sink ? MakeOutputSide(*sink) : nullptr;
  return sink;
}

ug_base* CFeedbackDelay::MakeOutputSide(ug_base& sink) {
  auto* typed = dynamic_cast<ug_feedback_delay*>(&sink);
  // A sink of another class gets no partner; ConnectDsp then does the base work alone.
  if (!typed) return nullptr;
  auto* out = new ug_feedback_delay_out;
  const ModuleTypeLink* link = GetModuleTypeLink();
  out->SetModuleInfo(link ? link->FindInfo(u"Feedback Delay") : nullptr);
  SetupFromDocument(*out, *this);
  ug_feedback_delay::Link(*typed, *out);
  return out;
}

ug_base* CFeedbackDelayMidi::MakeOutputSide(ug_base& sink) {
  auto* typed = dynamic_cast<ug_feedback_delay_midi*>(&sink);
  if (!typed) return nullptr;
  auto* out = new ug_feedback_delay_midi_out;
  SetupFromDocument(*out, *this);
  ug_feedback_delay_midi::Link(*typed, *out);
  return out;
}

void CFeedbackDelay::ConnectDsp(ug_container& structure, ug_container& patchOwner) {
  // The base call goes first, so the sink is handled before its partner.
  CUG::ConnectDsp(structure, patchOwner);
  if (!GetDspObject() || !outputSide_) return;
  AdoptIntoStructure(structure, outputSide_);
  SetPatchOwner(*outputSide_, patchOwner);
}

void CFeedbackDelay::ForgetDspObject() {
  CUG::ForgetDspObject();
  // The output side goes with the graph like the sink.
  outputSide_ = nullptr;
}

}  // namespace quillon
