/*
 * Extends the VST 2 host with a count per host call and with text reads that show how far a buffer
 * was written. Counting happens in answer, under the lock that calls and clearRecords also take.
 */
#include "tests/support/InProcessHost.h"

#include "platform/vst2/HostText.h"

#include <cstring>

namespace quillon::test {
namespace {

constexpr char kMarker = '\x7F';

}  // namespace

HostText InProcessHost::text(std::int32_t opcode, std::int32_t index, std::intptr_t value) {
  std::array<char, vst2::kTextScratchSize> buffer;
  buffer.fill(kMarker);
  dispatch(opcode, index, value, buffer.data());
  // "Gain" with its closing zero leaves touched at 5; a final byte equal to the marker would not
  // count.
  std::size_t touched = buffer.size();
  while (touched > 0 && buffer[touched - 1] == kMarker) --touched;
  return HostText{std::string(buffer.data(), strnlen(buffer.data(), touched)), touched};
}

int InProcessHost::calls(std::int32_t hostOpcode) const {
  const std::lock_guard lock(recordsMutex_);
  return hostOpcode >= 0 && hostOpcode < vst2::kNumAudioMasterOpcodes
             ? calls_[static_cast<std::size_t>(hostOpcode)]
             : 0;
}

void InProcessHost::clearRecords() {
  const std::lock_guard lock(recordsMutex_);
  Vst2Host::clearRecords();
  calls_.fill(0);
}

std::intptr_t InProcessHost::answer(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                    void* ptr, float opt) {
  const std::lock_guard lock(recordsMutex_);
  if (opcode >= 0 && opcode < vst2::kNumAudioMasterOpcodes)
    ++calls_[static_cast<std::size_t>(opcode)];
  // Still under the lock, which is not recursive: the base must not re-enter calls or clearRecords
  // from here.
  return Vst2Host::answer(opcode, index, value, ptr, opt);
}

}  // namespace quillon::test
