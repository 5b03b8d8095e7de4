// A stand-in for quillon.so: exports a few C functions and finds its own file and resources
// through the platform code linked into it.

#include <cstring>
#include <string>

#include "platform/files/ModulePath.h"
#include "platform/files/ResourceBlock.h"

#define QUILLON_TEST_EXPORT extern "C" __attribute__((visibility("default")))

QUILLON_TEST_EXPORT int quillon_test_answer() { return 42; }

// Copies the library's own path into `out` (NUL-terminated); answers its length or -1.
QUILLON_TEST_EXPORT long quillon_test_own_path(char* out, long capacity) {
  const std::string path = quillon::platform::OwnModulePath().string();
  if (static_cast<long>(path.size()) >= capacity) return -1;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return static_cast<long>(path.size());
}

// Copies the bytes of its own resource (type, id) into `out`; answers their count, or -1 when
// the library carries no such resource, -2 when they do not fit.
QUILLON_TEST_EXPORT long quillon_test_own_resource(const char* type, int id, unsigned char* out,
                                                   long capacity) {
  const auto reader = quillon::platform::OwnResources();
  const auto* entry = reader.Find(type, id);
  if (!entry) return -1;
  const auto bytes = reader.Read(*entry);
  if (!bytes) return -1;
  if (static_cast<long>(bytes->size()) > capacity) return -2;
  if (!bytes->empty()) std::memcpy(out, bytes->data(), bytes->size());
  return static_cast<long>(bytes->size());
}
