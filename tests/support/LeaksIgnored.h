#pragma once
// Allocations the calling thread makes while this object lives are not reported by
// LeakSanitizer: for memory that cannot be freed by design (the structures of a lost X
// connection) or that an outside plug-in keeps when it is unloaded. Nothing in other builds.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_LEAK_CHECKS 1
#endif

#ifdef QUILLON_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace quillon::test {

class LeaksIgnored {
 public:
#ifdef QUILLON_LEAK_CHECKS
  LeaksIgnored() { __lsan_disable(); }
  ~LeaksIgnored() { __lsan_enable(); }
#endif
  LeaksIgnored(const LeaksIgnored&) = delete;
  LeaksIgnored& operator=(const LeaksIgnored&) = delete;
#ifndef QUILLON_LEAK_CHECKS
  LeaksIgnored() = default;
#endif
};

}  // namespace quillon::test
