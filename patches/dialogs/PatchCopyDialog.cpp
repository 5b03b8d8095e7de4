/*
 * Asks for two program numbers and copies the current program into the range between them. The
 * dialog works with numbers from 1 to 128 while the owner counts from 0, and PatchCopyRanges makes
 * the conversion. On Copy both fields are checked first, so nothing is copied unless both are
 * valid; then each resulting range goes to the owner and the dialog closes.
 */
#include "patches/dialogs/PatchCopyDialog.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "engine/text/CodePages.h"
#include "engine/text/NumberText.h"
#include "patches/files/PatchFiles.h"
#include "platform/gui/MessageBox.h"

namespace quillon {
namespace {

constexpr std::int32_t kPrograms = 128;

}  // namespace

std::vector<ProgramRange> PatchCopyRanges(std::int32_t current, std::int32_t from,
                                          std::int32_t to) {
  --from;
  --to;
  if (to < from) std::swap(from, to);
  // Moves an end that lies on the current program inwards. If both ends lie on it, from passes to
  // and no range is produced.
  if (from == current) from = current + 1;
  if (to == current) to = current - 1;
  std::vector<ProgramRange> ranges;
  // With current 4, typed 3 to 8 becomes 2 to 7 and splits into 2..3 and 5..7.
  if (from < current && current < to) {
    ranges.push_back({from, current - 1});
    from = current + 1;
  }
  if (from <= to) ranges.push_back({from, to});
  return ranges;
}

platform::DialogTemplate PatchCopyDialog::Template() const {
  using K = platform::DialogControlKind;
  platform::DialogControl copy{K::button, kCopyButton, u"Copy", 139, 67, 52, 16};
  copy.defaultButton = true;
  platform::DialogControl fromSpin{K::spin, kFromSpin, {}, 169, 24, 11, 16};
  fromSpin.buddy = kFromEdit;
  platform::DialogControl toSpin{K::spin, kToSpin, {}, 169, 40, 11, 16};
  toSpin.buddy = kToEdit;
  return {197,
          89,
          {copy,
           {K::edit, kFromEdit, {}, 130, 26, 38, 12},
           fromSpin,
           {K::edit, kToEdit, {}, 130, 42, 38, 12},
           toSpin,
           {K::button, kCancelButton, u"Cancel", 83, 68, 50, 14},
           {K::label, -1, u"To range", 131, 16, 40, 8},
           {K::label, -2, u"Copy current patch", 7, 32, 66, 10}}};
}

void PatchCopyDialog::OnInitDialog() {
  // Adds 2 because the current program is 0-based and the field shows the next one 1-based:
  // current 0 shows 2, and current 127 is held at 128.
  const std::u16string next = IntToString(std::min(owner_.GetCurrentProgram() + 2, kPrograms));
  SetItemText(kFromEdit, next);
  SetItemText(kToEdit, next);
  SetRange(kFromSpin, 1, kPrograms);
  SetRange(kToSpin, 1, kPrograms);
}

std::optional<std::int32_t> PatchCopyDialog::ReadNumber(std::int32_t controlId) {
  const std::string text = WstringToUtf8(GetItemText(controlId));
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  std::int32_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole text must be a number, so "12a" and a trailing blank are refused. Leading blanks are
  // removed above because from_chars does not skip them.
  if (error == std::errc() && end == digits.data() + digits.size() && n >= 1 && n <= kPrograms)
    return n;
  platform::MessageBox(u"Please enter an integer between 1 and 128.", platform::MB_ICONEXCLAMATION);
  return std::nullopt;
}

void PatchCopyDialog::OnCommand(std::int32_t controlId) {
  if (controlId == kCancelButton) {
    EndDialog(platform::IDCANCEL);
    return;
  }
  if (controlId != kCopyButton) return;
  const auto from = ReadNumber(kFromEdit);
  // Returning here keeps a second bad field from raising a second message.
  if (!from) return;
  const auto to = ReadNumber(kToEdit);
  if (!to) return;
  // When the current program is the only one typed, there are no ranges and the dialog closes
  // without copying.
  for (const ProgramRange& range : PatchCopyRanges(owner_.GetCurrentProgram(), *from, *to))
    owner_.CopyPatchNames(range.first, range.last);
  EndDialog(0);
}

}  // namespace quillon
