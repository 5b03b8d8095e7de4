#pragma once
// Which hosted-plug-in parameters each MIDI controller moves ("MIDI Automation"): 128 lists, one
// per controller number, of (parameter index, controller code). A code is (type << 24) | number:
// type 2 a controller, 3 an RPN, 4 an NRPN; -1 unbound. A controller below 32 also reaches its
// fine partner (number + 32); an RPN goes through 101/100 (number) and 6/38 (data entry), an NRPN
// through 99/98 and 6/38.
//
// Built on the GUI thread and published whole through ControllerMapSlot: the audio thread only
// reads a published map, which stays alive until the slot goes.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillon {

inline constexpr std::int32_t kControllerBinding = 2;
inline constexpr std::int32_t kRpnBinding = 3;
inline constexpr std::int32_t kNrpnBinding = 4;

constexpr std::int32_t ControllerCode(std::int32_t type, std::int32_t number) {
  return (type << 24) | number;
}

struct ControllerBinding {
  std::int32_t parameter;
  std::int32_t code;
};

// The code of a parameter waiting to learn the next controller that arrives.
inline constexpr std::int32_t kLearnBinding = -2;

struct VstControllerMap {
  std::array<std::vector<ControllerBinding>, 128> lists;
  // The parameter waiting to learn (the last one whose code has type kLearnBinding), or -1.
  std::int32_t learner = -1;
};

// True for a code that binds: a controller 0 to 127, an RPN or NRPN 0 to 16383.
bool BindsController(std::int32_t code);

// The map of these codes, parameter j bound by codes[j]; a code of another type, or whose number
// is out of range (0 to 127 for controllers, 0 to 16383 for RPN and NRPN), binds nothing.
VstControllerMap BuildControllerMap(std::span<const std::int32_t> codes);

class ControllerMapSlot {
 public:
  // GUI thread.
  void Publish(VstControllerMap map);
  // Any thread: the latest map, or null before the first.
  const VstControllerMap* Current() const { return current_.load(std::memory_order_acquire); }

 private:
  std::vector<std::unique_ptr<const VstControllerMap>> published_;
  std::atomic<const VstControllerMap*> current_{nullptr};
};

}  // namespace quillon
