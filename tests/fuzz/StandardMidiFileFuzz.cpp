// The offline host's Standard MIDI File reader on any bytes: a file is refused with a reason, or
// read into messages that are never empty and whose frames never go back or below 0.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "tools/offline/StandardMidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto messages = quillon::tools::ReadStandardMidiFile(std::span(data, size), 44100.0, error);
  if (!messages) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::int64_t last = 0;
  for (const auto& m : *messages) {
    if (m.bytes.empty() || m.frame < last) std::abort();
    last = m.frame;
  }
  return 0;
}
