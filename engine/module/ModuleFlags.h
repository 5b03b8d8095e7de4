#pragma once
// Module-type flags (the flags word of Module_Info; distinct from a DSP module's own flags).
// 0x1, 0x2 and 0x8 are carried in tables and archives but acted on by nobody.

#include <cstdint>

namespace quillon {

inline constexpr std::int32_t kModuleCarried1 = 0x1;
inline constexpr std::int32_t kModuleCarried2 = 0x2;
inline constexpr std::int32_t kModuleContainerIo = 0x4;  // stands for its structure's pins
inline constexpr std::int32_t kModuleCarried8 = 0x8;
inline constexpr std::int32_t kModuleVoiceAllocator = 0x20;   // its structure becomes polyphonic
inline constexpr std::int32_t kModuleOwnDspContainer = 0x40;  // its structure is never flattened
inline constexpr std::int32_t kModuleOnPanel = 0x80;          // view kind 128
inline constexpr std::int32_t kModuleOnStructure = 0x100;     // view kind 256
inline constexpr std::int32_t kModuleBuiltIn = 0x1000;
inline constexpr std::int32_t kModuleNoPanelFrame = 0x2000;
inline constexpr std::int32_t kModuleShowOnPanelSwitch = 0x4000;

}  // namespace quillon
