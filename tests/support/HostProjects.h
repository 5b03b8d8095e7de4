#pragma once
// Whole projects for quillon.so that the host plays through: a top structure whose outer audio
// inputs pass through a "Denormal Cleaner" each to its outer audio outputs, and whose outer MIDI
// input is wired straight to its outer MIDI output. Variants add a feedback loop or leave an outer
// plug unused. Written with the document records, at the current file version. Test thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::test {

struct HostProjectOptions {
  std::int32_t channels = 2;  // audio in -> out pairs
  bool midiThrough = true;    // MIDI In wired to MIDI Out inside the structure
  bool feedbackLoop = false;  // two more cleaners wired in a loop that feeds output 0
  bool unusedInput = false;   // one more outer audio input with no wire on either side
  std::int32_t programCount = 1;
  bool canMono = false;  // the host may offer fewer channels than the plugs
  std::u16string title = u"Pass Through";
  std::u16string uniqueId = u"QnPt";
};

std::vector<std::uint8_t> WriteHostProject(const HostProjectOptions& options = {});

}  // namespace quillon::test
