#pragma once
// The numbered fields of a patch parameter, as GUI objects read and write them
// (IGuiHostParameter::GetField, patches/IGuiHost.h; IPatchParameter::GuiParameter). GUI thread.

#include <cstdint>

namespace quillon {

namespace patch_field {
inline constexpr std::int32_t kValue = 0;
inline constexpr std::int32_t kShortName = 1;
inline constexpr std::int32_t kLongName = 2;
inline constexpr std::int32_t kMenuItems = 3;
inline constexpr std::int32_t kMenuSelection = 4;
inline constexpr std::int32_t kRangeMinimum = 5;
inline constexpr std::int32_t kRangeMaximum = 6;
inline constexpr std::int32_t kEnumList = 7;
inline constexpr std::int32_t kFileExtension = 8;
inline constexpr std::int32_t kIgnoreProgramChange = 9;
inline constexpr std::int32_t kPrivate = 10;
inline constexpr std::int32_t kAutomation = 11;
inline constexpr std::int32_t kAutomationSysex = 12;
inline constexpr std::int32_t kDefault = 13;
inline constexpr std::int32_t kGrab = 14;
inline constexpr std::int32_t kNormalized = 15;
inline constexpr std::int32_t kHostControlMarker = 16;
inline constexpr std::int32_t kHostParameterIndex = 17;
}  // namespace patch_field

}  // namespace quillon
