/*
 * Keeps pairs of pins in step: a change on the parameter side is shown quietly on the panel side,
 * and a change on the panel side is written to the parameter side. Buttons and the file menu
 * become program steps or commands. Every reaction runs through OnGuiPinUpdate, chosen by the
 * index each pin was connected with.
 */
#include "panel/patchauto/CPatchSelDecorator.h"

#include <iterator>

#include "panel/pins/GuiPinDelegates.h"
#include "registry/ClassFactories.h"

namespace quillon {

using namespace patch_sel_pin;

namespace {

CVisualOb* NewPatchSelDecorator(Module_Info&) { return new CPatchSelDecorator(); }

// The face of a structure's "QN Patch Automator" on the panel; its pins are registered with the
// document's (GuiPinTables.cpp).
[[maybe_unused]] const bool kRegistered =
    GuiClassTable::Register("CPatchSelDecorator", &NewPatchSelDecorator);

}  // namespace

CPatchSelDecorator::CPatchSelDecorator(std::int32_t programCount, CDocOb* model)
    : CPaintObject(model), programCount_(programCount) {
  SetFlags(vflag::kFillColumn | vflag::kOwned, true);
  // The order must match the patch_sel_pin constants, because the array position becomes the index
  // that OnGuiPinUpdate switches on.
  GuiPin* pins[] = {&programIn_,    &programNameIn_,  &programOut_,    &programNameOut_,
                    &increment_,    &decrement_,      &namesListIn_,   &namesListOut_,
                    &channel_,      &channelList_,    &midiChannelIn_, &copyButton_,
                    &fileDropdown_, &commandsListIn_, &commandIn_,     &commandTextOut_};
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(pins)); ++i)
    pins[i]->Connect(*this, i, new GuiPinUpdateDelegate_C(*this, i));
  channelList_.SetValueQuiet(kChannelItems);
  // Set last, so that a copy button update during construction issues no command.
  ready_ = true;
}

VisualSize CPatchSelDecorator::CalcSize(std::int32_t, std::int32_t) {
  StoreCalcSize({});
  return {};
}

void CPatchSelDecorator::StepProgram(std::int32_t delta) {
  const std::int32_t next = programIn_.GetValue() + delta;
  // No wrapping: with 128 programs, a step up from 127 gives 128 and is ignored.
  if (next < 0 || next > programCount_ - 1) return;
  programOut_.SetValue(next, nullptr);  // its own reaction writes the program
}

void CPatchSelDecorator::IssueCommand(std::int32_t command) {
  // Back to 0 so that the same command is a change next time.
  commandIn_.SetValue(command);
  commandIn_.SetValue(0);
}

void CPatchSelDecorator::OnGuiPinUpdate(std::int32_t index, std::int32_t) {
  switch (index) {
    case kProgramIn:
      // Quiet, because a normal set would run the kProgramOut case and write the value back.
      programOut_.SetValueQuiet(programIn_.GetValue());
      break;
    case kProgramOut:
      programIn_.SetValue(programOut_.GetValue());
      break;
    case kProgramNameIn:
      programNameOut_.SetValueQuiet(programNameIn_.GetValue());
      break;
    case kProgramNameOut:
      programNameIn_.SetValue(programNameOut_.GetValue());
      break;
    case kNamesListIn:
      namesListOut_.SetValueQuiet(namesListIn_.GetValue());
      break;
    case kMidiChannelIn:
      channel_.SetValueQuiet(midiChannelIn_.GetValue());
      break;
    case kChannel:
      midiChannelIn_.SetValue(channel_.GetValue());
      break;
    case kIncrement: {
      const bool now = increment_.GetValue();
      // Steps on release, when the value goes from true to false; a first update with false does
      // nothing since the stored state starts as false.
      if (lastIncrement_ && !now) StepProgram(1);
      lastIncrement_ = now;
      break;
    }
    case kDecrement: {
      const bool now = decrement_.GetValue();
      if (lastDecrement_ && !now) StepProgram(-1);
      lastDecrement_ = now;
      break;
    }
    case kCopyButton:
      if (ready_ && !copyButton_.GetValue()) IssueCommand(kCopyPatchCommand);
      break;
    case kFileDropdown:
      IssueCommand(fileDropdown_.GetValue());
      break;
    case kCommandIn:
      commandTextOut_.SetValueQuiet(commandsListIn_.GetValue());
      break;
    default:
      break;
  }
}

}  // namespace quillon
