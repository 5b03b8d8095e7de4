#include "panel/controls/keyboard/KeyboardLayout.h"

#include <algorithm>
#include <string_view>

namespace quillon::keyboard_layout {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;
constexpr std::int32_t kHalfKeysPerOctave = 14;
// The half-key boundary between E and F, which has no black key.
constexpr std::int32_t kNoBlackBoundary = 5;

// Notes from 48, in key order: the lower row, then the upper.
constexpr std::string_view kKeys = "ZSXDCVGBHNJMQ2W3ER5T6Y7UI9O0P";

bool IsDown(const std::array<bool, kNotes>& down, std::int32_t note) {
  return note >= 0 && note < kNotes && down[static_cast<std::size_t>(note)];
}

}  // namespace

std::int32_t KeyAt(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) {
  const std::int32_t k = WhiteKeyWidth(w);
  std::int32_t c = x / k * 2;
  if (y < h / 2) {
    const std::int32_t b = (k / 2 + x) / k * 2 - 1;
    if (b % kHalfKeysPerOctave != kNoBlackBoundary) c = b;
  }
  std::int32_t d = c % kHalfKeysPerOctave;
  if (d > 4) --d;
  if (d > 11) --d;
  return std::clamp(kLowestNote + 12 * (c / kHalfKeysPerOctave) + d, 0, kNotes - 1);
}

std::int32_t NoteOfKey(std::uint32_t key) {
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  const std::size_t at = kKeys.find(static_cast<char>(key));
  return key <= 0x7F && at != kKeys.npos ? 48 + static_cast<std::int32_t>(at) : kNoNote;
}

void Paint(platform::DC& dc, std::int32_t w, std::int32_t h, const std::array<bool, kNotes>& down) {
  const std::int32_t k = WhiteKeyWidth(w);
  dc.FillRect({0, 0, w, h}, kWhite);
  std::int32_t note = kLowestNote;
  for (std::int32_t x = 0; x < w; x += k) {
    dc.MoveTo(x, 0);
    dc.LineTo(x, h, kBlack);
    if (IsDown(down, note)) dc.FillRect({x, 0, x + k, h}, kRed);
    // After E and B the next white key is a semitone up.
    const std::int32_t pitch = note % 12;
    note += pitch == 4 || pitch == 11 ? 1 : 2;
  }
  const std::int32_t b = 2 * k / 3;
  note = kLowestNote + 1;
  for (std::int32_t x = b, j = 1; x < w; x += k, ++j) {
    if (j % 7 == 0 || j % 7 == 3) continue;
    dc.FillRect({x, 0, x + b, h / 2}, IsDown(down, note) ? kRed : kBlack);
    // After D sharp and A sharp the next black key is a minor third up.
    const std::int32_t pitch = note % 12;
    note += pitch == 3 || pitch == 10 ? 3 : 2;
  }
}

}  // namespace quillon::keyboard_layout
