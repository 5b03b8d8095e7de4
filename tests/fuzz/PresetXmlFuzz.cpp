// Any text as a preset imported into a DSP patch manager holding a parameter of every value
// type: it is refused with an error, or applied; neither may crash, whatever the nesting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/engine/patch/PatchRig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  using namespace quillon::test;
  static PatchRig* rig = [] {
    auto* made = new PatchRig;
    made->Twin<DspParameterFloat>(22, 10);
    made->Twin<DspParameterInt>(24, 11);
    made->Twin<DspParameterBool>(23, 12);
    made->Twin<DspParameterText>(20, 13);
    made->Twin<DspParameterBlob>(28, 14);
    made->Twin<DspParameterEnum>(21, 15);
    return made;
  }();
  std::string error;
  const bool imported = rig->manager.ImportXml({reinterpret_cast<const char*>(data), size}, &error);
  if (imported == !error.empty()) {
    // An import either succeeds silently or says why it did not.
    __builtin_trap();
  }
  (void)rig->manager.ExportXml();
  return 0;
}
