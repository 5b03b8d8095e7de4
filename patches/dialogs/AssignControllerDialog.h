#pragma once
// "Assign Controller": binds one patch parameter to a MIDI controller (a control change, RPN,
// NRPN, SysEx text or one of the polyphonic note sources). The parameter's automation code (field
// 11) is (type << 24) | number and its SysEx text field 12. Changes reach the parameter while the
// dialog is open; Cancel writes back what the parameter held when the dialog opened. Opening the
// dialog writes nothing, so a parameter without an assignment, or one waiting to learn, keeps its
// code when the dialog is only opened and cancelled. GUI thread only.

#include <cstdint>
#include <string>

#include "platform/gui/ModalDialog.h"

namespace quillon {

class PatchParameter_base;

namespace controller_code {

// The 14 controller types of the type list, in list order.
inline constexpr std::int32_t kTypes[] = {-1, 2, 3, 4, 5, 24, 20, 19, 21, 22, 23, 27, 6, 7};
inline constexpr const char16_t* kTypeTexts[] = {u"<none>",
                                                 u"CC",
                                                 u"RPN",
                                                 u"NRPN",
                                                 u"SYSEX",
                                                 u"Poly Trigger",
                                                 u"Poly Gate",
                                                 u"Poly Pitch",
                                                 u"Poly Velocity Key On",
                                                 u"Poly Velocity Key Off",
                                                 u"Poly Aftertouch",
                                                 u"Voice ID",
                                                 u"Bender",
                                                 u"Channel Pressure"};

// The type list's index of a code's type (code >> 24), or -1 when it is not in the list.
std::int32_t TypeIndexOfCode(std::int32_t code);
// The number a code shows for its type; `previous` for a type that keeps what was shown.
std::int32_t NumberShown(std::int32_t type, std::int32_t code, std::int32_t previous);
// The code stored for a type and a number (the number masked by type).
std::int32_t CodeOf(std::int32_t type, std::int32_t number);
// A SysEx text as shown (a blank after every second character) and as stored (upper-case, no
// blanks).
std::u16string SysexShown(const std::u16string& stored);
std::u16string SysexStored(const std::u16string& typed);

}  // namespace controller_code

class AssignControllerDialog final : public platform::ModalDialog {
 public:
  static constexpr std::int32_t kOk = 1;
  static constexpr std::int32_t kCancel = 2;
  static constexpr std::int32_t kTypeList = 1061;
  static constexpr std::int32_t kNameList = 1076;  // controller names, position = CC number
  static constexpr std::int32_t kNumberEdit = 1044;
  static constexpr std::int32_t kNumberSpin = 1029;
  static constexpr std::int32_t kSysexEdit = 1075;

  explicit AssignControllerDialog(PatchParameter_base& parameter) : parameter_(parameter) {}

  std::u16string Caption() const override { return u"Assign Controller"; }
  platform::DialogTemplate Template() const override;
  void OnInitDialog() override;
  // The type list's selection changed (kTypeList), the number was typed (kNumberEdit), OK, Cancel.
  void OnCommand(std::int32_t controlId) override;

  // The spin's range for the selected type.
  std::int32_t NumberMaximum() const { return numberMaximum_; }

 private:
  std::int32_t SelectedType() const;
  std::int32_t TypedNumber() const;
  // Shows the controls of the selected type.
  void OnTypeChanged();
  void Apply();

  PatchParameter_base& parameter_;
  std::int32_t openedCode_ = 0;
  std::u16string openedSysex_;
  std::int32_t numberMaximum_ = 127;
  bool applied_ = false;
};

}  // namespace quillon
