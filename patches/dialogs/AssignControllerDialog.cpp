/*
 * Edits a parameter's automation code and SysEx text through a type list and the number, name or
 * text control that suits the type. OnInitDialog reads both fields, keeps them as the opened state
 * and fills the controls. A type change or a typed number then runs Apply, which rebuilds both
 * fields from the controls and writes them at once. Cancel therefore has to write the opened state
 * back, but only if Apply has run. The controller_code functions do the packing and text
 * conversion without touching the dialog.
 */
#include "patches/dialogs/AssignControllerDialog.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/midi/MidiControllers.h"
#include "engine/patch/PatchValue.h"
#include "engine/text/CodePages.h"
#include "engine/text/NumberText.h"
#include "patches/PatchParameter_base.h"

namespace quillon {

namespace controller_code {

// For example, 0x02000007 has type 2, which is index 1 in kTypes.
std::int32_t TypeIndexOfCode(std::int32_t code) {
  const std::int32_t type = code >> 24;  // arithmetic: -1 and -2 both give type -1
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kTypes)); ++i)
    if (kTypes[i] == type) return i;
  return -1;
}

std::int32_t NumberShown(std::int32_t type, std::int32_t code, std::int32_t previous) {
  switch (type) {
    case -1:
    case 5:
    case 6:
    case 7:
    case 27:
      return 0;
    case 2:
      return code & 0xFF;
    case 3:
    case 4:
      return code & 0xFFFF;
    default:
      // The note sources keep 7 bits. Any other type, such as 0, falls through to the number
      // already shown.
      return type >= 19 && type <= 24 ? code & 0x7F : previous;
  }
}

// Type 2 with number 7 gives 0x02000007, and 300 would be cut to 44 by the 0xFF mask. Type -1
// gives 0xFF000000, which shifts back to -1. The shift is done unsigned so that a negative type is
// well defined.
std::int32_t CodeOf(std::int32_t type, std::int32_t number) {
  std::uint32_t mask = 0xFF;
  if (type == 3 || type == 4) mask = 0xFFFF;
  if (type == -1 || type == 6 || type == 7 || type == 27) mask = 0;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(type) << 24) |
                                   (static_cast<std::uint32_t>(number) & mask));
}

std::u16string SysexShown(const std::u16string& stored) {
  std::u16string shown;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    shown += stored[i];
    // "F07E" becomes "F0 7E " with a blank at the end, which SysexStored drops again.
    if (i % 2 == 1) shown += u' ';
  }
  return shown;
}

std::u16string SysexStored(const std::u16string& typed) {
  std::u16string stored;
  for (char16_t c : typed) {
    if (c == u' ') continue;
    // Only a to f are raised to upper case; other characters are kept as typed.
    stored += c >= u'a' && c <= u'f' ? static_cast<char16_t>(c - u'a' + u'A') : c;
  }
  return stored;
}

}  // namespace controller_code

platform::DialogTemplate AssignControllerDialog::Template() const {
  using K = platform::DialogControlKind;
  platform::DialogControl ok{K::button, kOk, u"OK", 195, 7, 50, 14};
  ok.defaultButton = true;
  platform::DialogControl spin{K::spin, kNumberSpin, {}, 186, 60, 17, 14};
  spin.buddy = kNumberEdit;
  // The name list covers the same area as the number edit, its spin and the SysEx edit, so
  // OnTypeChanged must show only what the selected type uses.
  return {252,
          159,
          {ok,
           {K::button, kCancel, u"Cancel", 195, 24, 50, 14},
           {K::list, kTypeList, {}, 17, 18, 98, 124},
           {K::list, kNameList, {}, 121, 49, 124, 93},
           {K::edit, kNumberEdit, {}, 138, 60, 46, 13},
           spin,
           {K::edit, kSysexEdit, {}, 121, 92, 124, 14}}};
}

void AssignControllerDialog::OnInitDialog() {
  using namespace controller_code;
  SetListItems(kTypeList, {std::begin(kTypeTexts), std::end(kTypeTexts)});
  SetListItems(kNameList, {ControllerNames().begin(), ControllerNames().end()});
  const FieldBytes code = parameter_.GetField(patch_field::kAutomation, 0, -1);
  if (code && code->size() == sizeof openedCode_)
    std::memcpy(&openedCode_, code->data(), sizeof openedCode_);
  const FieldBytes sysex = parameter_.GetField(patch_field::kAutomationSysex, 0, -1);
  if (sysex) openedSysex_ = WstringFromRaw(sysex->data(), static_cast<std::int32_t>(sysex->size()));

  const std::int32_t index = TypeIndexOfCode(openedCode_);
  SetSelection(kTypeList, index < 0 ? 0 : index);
  // Needs the selection made above, because SelectedType reads the list.
  const std::int32_t number = NumberShown(SelectedType(), openedCode_, 0);
  SetItemText(kNumberEdit, IntToString(number));
  SetSelection(kNameList,
               number < static_cast<std::int32_t>(ControllerNames().size()) ? number : -1);
  SetItemText(kSysexEdit, SysexShown(openedSysex_));
  // Called directly and not through OnCommand, so no Apply follows and the parameter keeps its
  // code.
  OnTypeChanged();
}

std::int32_t AssignControllerDialog::SelectedType() const {
  const std::int32_t index = GetSelection(kTypeList);
  return index >= 0 && index < static_cast<std::int32_t>(std::size(controller_code::kTypes))
             ? controller_code::kTypes[index]
             : -1;
}

std::int32_t AssignControllerDialog::TypedNumber() const {
  // A CC number is the position in the name list; with nothing selected it is controller 0.
  if (SelectedType() == 2) return std::max(GetSelection(kNameList), 0);
  const std::string text = WstringToUtf8(GetItemText(kNumberEdit));
  // Typed numbers past the spin's range are kept; the code masks them.
  std::int32_t n = 0;
  // Parsing stops at the first character that is not a digit, so "12a" gives 12. Empty, unreadable
  // or overflowing text leaves n at 0.
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

void AssignControllerDialog::OnTypeChanged() {
  const std::int32_t type = SelectedType();
  const bool cc = type == 2, sysex = type == 5;
  const bool noNumber = type == -1 || sysex || type == 6 || type == 7 || type == 27;
  // Clears a number left from the previous type. SYSEX depends on this, since CodeOf would keep
  // its low 8 bits; for type -1 CodeOf masks the number away.
  if (noNumber && type != -1) SetItemText(kNumberEdit, u"0");
  numberMaximum_ = type == 3 || type == 4 ? 16383 : 127;
  SetRange(kNumberSpin, 0, numberMaximum_);
  ShowItem(kNameList, cc);
  ShowItem(kNumberEdit, !cc && !noNumber);
  ShowItem(kNumberSpin, !cc && !noNumber);
  ShowItem(kSysexEdit, sysex);
}

void AssignControllerDialog::Apply() {
  applied_ = true;
  const std::int32_t code = controller_code::CodeOf(SelectedType(), TypedNumber());
  parameter_.SetField(patch_field::kAutomation, &code, sizeof code, 0, -1);
  const std::u16string sysex = controller_code::SysexStored(GetItemText(kSysexEdit));
  parameter_.SetField(patch_field::kAutomationSysex, RawDataOfWstring(sysex),
                      RawSizeOfWstring(sysex), 0, -1);
}

void AssignControllerDialog::OnCommand(std::int32_t controlId) {
  switch (controlId) {
    case kTypeList:
      // Runs before Apply, which reads the number text this may reset.
      OnTypeChanged();
      Apply();
      break;
    case kNumberEdit:
      Apply();
      break;
    case kOk:
      Apply();
      EndDialog(platform::IDOK);
      break;
    case kCancel:
      if (applied_) {
        parameter_.SetField(patch_field::kAutomation, &openedCode_, sizeof openedCode_, 0, -1);
        parameter_.SetField(patch_field::kAutomationSysex, RawDataOfWstring(openedSysex_),
                            RawSizeOfWstring(openedSysex_), 0, -1);
      }
      EndDialog(platform::IDCANCEL);
      break;
    default:
      break;
  }
}

}  // namespace quillon
