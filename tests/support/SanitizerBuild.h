#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer (gcc and clang name it
// differently): a plug-in built so cannot load into a host built without the sanitizer, and it
// needs the sanitizer's run-time libraries. QUILLON_SANITIZER_BUILD says the same to the
// preprocessor.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLON_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLON_SANITIZER_BUILD 1
#endif
#endif
#ifndef QUILLON_SANITIZER_BUILD
#define QUILLON_SANITIZER_BUILD 0
#endif

namespace quillon::test {

inline constexpr bool kSanitizerBuild = QUILLON_SANITIZER_BUILD;

}  // namespace quillon::test
