// Any bytes as a skin's layout descriptor and as its global.txt: the readers never fail, every
// number a descriptor gives is a non-negative int32, and styles keep their defaults where a
// line sets nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "panel/skins/GlobalStyles.h"
#include "panel/skins/LayoutDescriptor.h"

namespace {

void CheckNumbers(std::initializer_list<std::int32_t> values) {
  for (std::int32_t v : values)
    if (v < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon::skins;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LayoutDescriptor d = ParseLayoutDescriptor(text);
  if (d.frameSize) CheckNumbers({(*d.frameSize)[0], (*d.frameSize)[1]});
  if (d.padding) CheckNumbers({(*d.padding)[0], (*d.padding)[1], (*d.padding)[2], (*d.padding)[3]});
  if (d.handleRect)
    CheckNumbers({(*d.handleRect)[0], (*d.handleRect)[1], (*d.handleRect)[2], (*d.handleRect)[3]});
  if (d.segmentCount) CheckNumbers({*d.segmentCount});
  if (d.type && (*d.type < 0 || *d.type > 3)) std::abort();
  if (d.mouseResponse && (*d.mouseResponse < 0 || *d.mouseResponse > 4)) std::abort();

  for (const TextStyle& style : ParseGlobalStyles(text, {u"Arial", u"DejaVu Sans"}))
    if ((style.flags & ~0x3D9) != 0 || style.size < 0) std::abort();
  return 0;
}
