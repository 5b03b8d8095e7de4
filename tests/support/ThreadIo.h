#pragma once
// What threads of this process have read and written, from the kernel's counts for each thread
// (bytes passed to read, pread, write and the like, whatever the build: the sanitizers' own
// definitions of those calls change nothing here).

#include <cstdint>
#include <string_view>

namespace quillon::test {

struct ThreadIo {
  std::int64_t read = 0;
  std::int64_t written = 0;
};

// The calling thread's; -1 each when the kernel does not tell.
ThreadIo ThisThreadIo();
// Summed over the living threads of that name (as pthread_setname_np gave it).
ThreadIo ThreadsNamedIo(std::string_view name);

}  // namespace quillon::test
