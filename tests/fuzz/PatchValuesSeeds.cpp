// Seeds of fuzz_patch_values: values as the storages write them, each behind its program byte,
// and Base64 texts as blob values carry them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/patch/Base64.h"
#include "engine/patch/PatchStorage.h"
#include "tests/engine/queue/QueTestSupport.h"
#include "tests/fuzz/FuzzSeeds.h"

namespace quillon::test {

bool WritePatchValuesSeeds(const std::filesystem::path& folder) {
  const float f = 0.75f;
  const std::u16string text = u"A text value";
  const std::vector<std::uint8_t> blob{0, 1, 2, 250, 251, 252};
  PatchStorageFixedSize fixed(128, 4);
  PatchStorageVariableSize variable(128);
  fixed.SetValue(&f, 4, 5);
  variable.SetValue(text.data(), static_cast<std::int32_t>(text.size() * 2), 7);
  variable.SetValue(blob.data(), static_cast<std::int32_t>(blob.size()), 127);
  ByteSink values;
  for (const std::uint8_t program : {5, 7, 127}) {
    values.bytes.push_back(program);
    (program == 5 ? static_cast<PatchStorageBase&>(fixed) : variable).WriteValue(values, program);
  }
  SaveSeed(folder, "stored-values", values.bytes);
  SaveSeed(folder, "base64", Base64Encode(blob.data(), static_cast<std::int32_t>(blob.size())));
  SaveSeed(folder, "base64-lines", "AAEC\n+vv8\r\n");
  SaveSeed(folder, "number", "-1.5e3");
  return true;
}

}  // namespace quillon::test
