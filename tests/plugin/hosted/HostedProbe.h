#pragma once
// The hosted-plug-in probe's record as the tests read it: the library is opened once more (the
// same loaded copy the host uses) and kept open for the process, so its record outlives any host.

#include <filesystem>
#include <string>

#include "tests/support/testplugins/HostedProbePlugin.h"

namespace quillon::test {

hostedprobe::ProbeRecord& ProbeRecordOf(const std::filesystem::path& library);

inline const char* ProbePath(int variant) {
  static const char* const kPaths[] = {QUILLON_HOSTED_PROBE_0, QUILLON_HOSTED_PROBE_1,
                                       QUILLON_HOSTED_PROBE_2, QUILLON_HOSTED_PROBE_3,
                                       QUILLON_HOSTED_PROBE_4, QUILLON_HOSTED_PROBE_5,
                                       QUILLON_HOSTED_PROBE_6};
  return kPaths[variant];
}

inline std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace quillon::test
