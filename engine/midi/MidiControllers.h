#pragma once
// MIDI controller names: the controller enum-list text and the process-wide table of the 128
// controller names built from it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// "<none>" (-1) and one entry for each controller number 0 to 127.
inline constexpr std::u16string_view MidiCcEnumList =
    u"<none>=-1,0 - Bank Select,1 - Mod Wheel,2 - Breath,3,4 - Foot pedal,5 - Portamento Time,"
    u"6 - Data Entry Slider,7 - Volume,8 - Balance,9,10 - Pan,11 - Expression,"
    u"12 - Effect 1 Control,13 - Effect 2 Control,14,15,16 - General Purpose Slider,"
    u"17 - General Purpose Slider,18 - General Purpose Slider,19 - General Purpose Slider,20,21,"
    u"22,23,24,25,26,27,28,29,30,31,32,33 - Mod Wheel LSB=33,34 - Breath LSB,35 - LSB,"
    u"36 - Foot LSB,37 - Portamento Time LSB,38 - Data Entry Slider LSB,39 - Volume LSB,"
    u"40 - Balance LSB,41,42 - Pan LSB=42,43 - Expression LSB,44 - Effect 1 LSB,45 - Effect 2 LSB,"
    u"46,47,48 - General Purpose LSB=48,49 - General Purpose LSB,50 - General Purpose LSB,"
    u"51 - General Purpose LSB,52,53,54,55,56,57,58,59,60,61,62,63,64 - Hold Pedal=64,"
    u"65 - Portamento,66 - Sustenuto,67 - Soft pedal,68 - Legato,69 - Hold 2 Pedal,"
    u"70 - Sound Variation,71 - Sound Timbre,72 - Release Time,73 - Attack Time,"
    u"74 - Sound Brightness,75 - Sound Control,76 - Sound Control,77 - Sound Control,"
    u"78 - Sound Control,79 - Sound Control,80 - General Purpose button,"
    u"81 - General Purpose button,82 - General Purpose button,83 - General Purpose button,84,85,"
    u"86,87,88,89,90,91 - Effects Level,92 - Tremelo Level,93 - Chorus Level,94 - Celeste level,"
    u"95 - phaser level,96 - Data button Increment,97 - data button decrement,98 - NRPN LO,"
    u"98/99 - NRPN HI,100 - RPN LO,100/101 - RPN HI,102=102,103,104,105,106,107,108,109,110,111,"
    u"112,113,114,115,116,117,118,119,120 - All sound off,121 - All controllers off,"
    u"122 - local keybord on/off,123 - All notes off,124 - Omni Off,125 - Omni on,126 - Monophonic,"
    u"127 - Polyphonic";

inline constexpr std::int32_t kControllerCount = 128;

// Controller numbers the modules act on.
inline constexpr std::int32_t kCcBankSelect = 0;
inline constexpr std::int32_t kCcDataEntry = 6;
inline constexpr std::int32_t kCcDataEntryLsb = 38;
inline constexpr std::int32_t kCcHoldPedal = 64;
inline constexpr std::int32_t kCcHold2 = 69;
inline constexpr std::int32_t kCcNrpnLsb = 98;
inline constexpr std::int32_t kCcNrpnMsb = 99;
inline constexpr std::int32_t kCcRpnLsb = 100;
inline constexpr std::int32_t kCcRpnMsb = 101;
inline constexpr std::int32_t kCcAllSoundOff = 120;
inline constexpr std::int32_t kCcAllNotesOff = 123;

// Unless `table` already holds 128 entries: makes it 128 empty texts, names each controller
// 0..127 after the entry of `enumList` with its value, and gives every number still unnamed
// "CC" and the number right-aligned in 3 characters ("CC  3"). Any thread (the caller's table).
void BuildControllerNameTable(std::vector<std::u16string>& table,
                              std::u16string_view enumList = MidiCcEnumList);

// The process-wide names of the 128 controllers, built once when the library loads (safe from
// any thread, never allocates after that).
const std::vector<std::u16string>& ControllerNames();

}  // namespace quillon
