#pragma once
// What the window system would answer for its caption and grey-text colours and small-icon size. There is no
// desktop theme to ask on our side, so the answers are one fixed classic scheme: white text on a
// dark blue active caption, light grey text on a grey inactive one; small icons 16 x 16.
// Colours are window colours 0x00BBGGRR. Any thread.

#include <cstdint>

namespace quillon::platform {

enum class SysColour { activeCaption, inactiveCaption, captionText, inactiveCaptionText, grayText };

constexpr std::uint32_t GetSysColour(SysColour which) {
  switch (which) {
    case SysColour::activeCaption:
      return 0x006A240A;
    case SysColour::inactiveCaption:
      return 0x00808080;
    case SysColour::captionText:
      return 0x00FFFFFF;
    case SysColour::inactiveCaptionText:
      return 0x00C8D0D4;
    case SysColour::grayText:
      return 0x00808080;
  }
  return 0;
}

inline constexpr std::int32_t kSmallIconWidth = 16;
inline constexpr std::int32_t kSmallIconHeight = 16;

}  // namespace quillon::platform
