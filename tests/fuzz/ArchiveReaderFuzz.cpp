// libFuzzer target: arbitrary bytes through the object-archive reader and the toy persistent
// classes (every tag form, string form, count, ownership rule and depth bound). Any archive
// error is an expected outcome; a crash, a sanitizer report or a leak is a fault.

#include <cstddef>
#include <cstdint>

#include "platform/archive/CArchiveException.h"
#include "tests/support/ArchiveToyClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    quillon::test::LoadToyArchive({data, size});
  } catch (const quillon::platform::CArchiveException&) {
  }
  return 0;
}
