#pragma once
// The panel side of "QN Patch Automator": the structure's program, program name, program names,
// MIDI channel and patch-command parameters (pins bound to the host controls of those names) as
// pins for panel controls: program selectors, next / previous buttons, a copy button and a file
// menu. It has no size of its own. GUI thread only.
//
// Two ways of setting a pin: *show* tells a pin's observers without running this object's
// reaction to it; *write* goes through an input's control to the parameter it is bound to.

#include <cstdint>
#include <string>

#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

namespace patch_sel_pin {
inline constexpr std::int32_t kProgramIn = 0, kProgramNameIn = 1, kProgramOut = 2,
                              kProgramNameOut = 3, kIncrement = 4, kDecrement = 5, kNamesListIn = 6,
                              kNamesListOut = 7, kChannel = 8, kChannelList = 9,
                              kMidiChannelIn = 10, kCopyButton = 11, kFileDropdown = 12,
                              kCommandsListIn = 13, kCommandIn = 14, kCommandTextOut = 15;
}  // namespace patch_sel_pin

class CPatchSelDecorator final : public CPaintObject, public HasGuiPins {
 public:
  static constexpr std::int32_t kCopyPatchCommand = 1;
  static constexpr char16_t kChannelItems[] = u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

  explicit CPatchSelDecorator(std::int32_t programCount = 128, CDocOb* model = nullptr);

  VisualSize CalcSize(std::int32_t, std::int32_t) override;
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override;

 private:
  // Steps the program by `delta` within [0, count - 1] as a control would.
  void StepProgram(std::int32_t delta);
  void IssueCommand(std::int32_t command);

  GuiPinIn<std::int32_t> programIn_;
  GuiPinIn<std::u16string> programNameIn_;
  GuiPinOut<std::int32_t> programOut_;
  GuiPinOut<std::u16string> programNameOut_;
  GuiPinIn<bool> increment_, decrement_;
  GuiPinIn<std::u16string> namesListIn_;
  GuiPinOut<std::u16string> namesListOut_;
  GuiPinOut<std::int32_t> channel_;
  GuiPinOut<std::u16string> channelList_;
  GuiPinIn<std::int32_t> midiChannelIn_;
  GuiPinOut<bool> copyButton_;
  GuiPinOut<std::int32_t> fileDropdown_;
  GuiPinIn<std::u16string> commandsListIn_;
  GuiPinIn<std::int32_t> commandIn_;
  GuiPinOut<std::u16string> commandTextOut_;

  bool lastIncrement_ = false, lastDecrement_ = false, ready_ = false;
  std::int32_t programCount_;
};

}  // namespace quillon
