// Module libraries for the registry's tests, one build per kind:
//   QUILLON_TEST_PROPERTIES_COUNT=n  older SDK, "getModuleProperties" answers for indices 0..n-1,
//                                    "makeModule" makes modules without pins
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

// Each module a second-generation DSP part with no pins, so the record names it.
using Callback = std::intptr_t (*)(void*, std::int32_t, std::intptr_t, std::intptr_t, void*, float);
std::intptr_t AnswerNothing(void*, std::int32_t, std::intptr_t, std::intptr_t, void*, float) {
  return 0;
}
struct Descriptor {
  char magic[4];
  std::int32_t padding;
  std::intptr_t reserved1;
  void* host;
  void* object;
  std::intptr_t reserved2;
  Callback dispatcher;
  void* subProcess;
  void* event;
};
__attribute__((visibility("default"))) void* makeModule(std::int32_t, std::int32_t part, Callback,
                                                        void*) {
  static Descriptor descriptor{{'{', 'P', 'N', 'Q'}, 0,       0,      nullptr, nullptr, 0,
                               &AnswerNothing,       nullptr, nullptr};
  return part == 1 ? &descriptor : nullptr;
}
#endif

#if defined(QUILLON_TEST_NEWER_SDK)
__attribute__((visibility("default"))) std::int32_t MP_GetFactory(void** factory) {
  *factory = nullptr;
  return -1;
}
#endif

}  // extern "C"
