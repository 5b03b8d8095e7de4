// Module libraries for the registry's tests, one build per kind:
//   QUILLON_TEST_PROPERTIES_COUNT=n  older SDK, "getModuleProperties" answers for indices 0..n-1
//   QUILLON_TEST_NEWER_SDK           exports "MP_GetFactory" (and an older entry, which must lose)
//   (neither)                        older SDK without "getModuleProperties"
#include <cstdint>

extern "C" {

#if defined(QUILLON_TEST_PROPERTIES_COUNT)
struct Properties {
  const char* name;
  const char* id;
  const char* infoText;
  std::int32_t dspFlags;
  std::int32_t moduleFlags;
  std::int32_t sdkVersion;
};

__attribute__((visibility("default"))) std::int32_t getModuleProperties(std::int32_t index,
                                                                        Properties* properties) {
  static const char* const kIds[] = {"Test Lib Module 0", "Test Lib Module 1", "Test Lib Module 2"};
  static const char* const kNames[] = {"Zero", "One", "Two"};
  if (index < 0 || index >= QUILLON_TEST_PROPERTIES_COUNT || index >= 3) return 0;
  properties->name = kNames[index];
  properties->id = kIds[index];
  properties->infoText = "test module";
  properties->moduleFlags = index == 2 ? 0x180 : 0;
  properties->sdkVersion = 2;
  return 1;
}
#endif

#if defined(QUILLON_TEST_NEWER_SDK)
__attribute__((visibility("default"))) std::int32_t MP_GetFactory(void** factory) {
  *factory = nullptr;
  return -1;
}
#endif

}  // extern "C"
