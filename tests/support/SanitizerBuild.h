#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer (gcc and clang name it
// differently): a plug-in built so cannot load into a host built without the sanitizer, and it
// needs the sanitizer's run-time libraries.

namespace quillon::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace quillon::test
