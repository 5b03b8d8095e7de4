// Any bytes as a MIDI Tuning Standard message from the host: no key outside the table is
// changed and nothing outside the message is read (the sanitizers check the reads).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/midi/hasMidiTuning.h"

namespace {

class CheckedTuning final : public quillon::hasMidiTuning {
 public:
  void OnTuningChanged(std::int64_t, std::int32_t key, std::int32_t) override {
    if (key < 0 || key >= kKeyCount) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckedTuning tuning;
  tuning.ApplyTuningSysex(0, std::span(data, size));
  for (std::int32_t key = -1; key <= 128; ++key) (void)tuning.GetTuning(key);
  return 0;
}
