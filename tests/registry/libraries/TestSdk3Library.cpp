// A newer-SDK module library for the registry's tests: "MP_GetFactory" hands out a factory that
// makes the DSP part of "Test SDK3 Gain" (and nothing else). Every object counts itself, so a
// test sees each reference released ("TestSdk3LiveObjects").
#include <atomic>
#include <cstdint>
#include <string_view>

#include "engine/sdk3/Sdk3Interfaces.h"

namespace {

using namespace quillon::qnsdk;

std::atomic<std::int32_t> liveObjects{0};

template <class Interface>
class Counted : public Interface {
 public:
  Counted() { ++liveObjects; }
  virtual ~Counted() { --liveObjects; }
  std::int32_t addRef() override { return ++references_; }
  std::int32_t release() override {
    const std::int32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  std::int32_t Answer(const MpGuid& iid, const MpGuid& own, void** object) {
    if (iid == own || iid == kIidMpUnknown) {
      *object = this;
      addRef();
      return kMpOk;
    }
    *object = nullptr;
    return kMpNoSupport;
  }

 private:
  std::int32_t references_ = 1;
};

class GainDsp final : public Counted<IMpPlugin> {
 public:
  explicit GainDsp(IMpUnknown* host) : host_(host) {}
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    return Answer(iid, kIidMpPlugin, object);
  }
  std::int32_t open() override { return kMpOk; }
  std::int32_t setBuffer(std::int32_t, float*) override { return kMpOk; }
  std::int32_t process(std::int32_t, const MpEvent*) override { return kMpOk; }
  std::int32_t receiveMessageFromGui(std::int32_t, std::int32_t, const void*) override {
    return kMpOk;
  }

 private:
  [[maybe_unused]] IMpUnknown* host_;
};

class Factory final : public Counted<IMpFactory> {
 public:
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    return Answer(iid, kIidMpFactory, object);
  }
  std::int32_t createInstance(const char16_t* moduleId, std::int32_t subType, IMpUnknown* host,
                              void** object) override {
    *object = nullptr;
    if (std::u16string_view(moduleId) != u"Test SDK3 Gain" || subType != kSubTypeDsp || !host)
      return kMpFail;
    *object = static_cast<IMpUnknown*>(new GainDsp(host));
    return kMpOk;
  }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t MP_GetFactory(void** object) {
  *object = static_cast<IMpUnknown*>(new Factory);
  return kMpOk;
}

__attribute__((visibility("default"))) std::int32_t TestSdk3LiveObjects() {
  return liveObjects.load();
}

}  // extern "C"
