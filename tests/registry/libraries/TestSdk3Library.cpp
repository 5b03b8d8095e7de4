// A newer-SDK module library for the registry's and the host's tests, written against the raw
// interfaces: "MP_GetFactory" hands out a factory that makes the DSP part of "Test SDK3 Gain" and
// of "Test SDK3 Curious" (a part that asks its host for an unknown interface and sends messages of
// every size, recording the answers: "TestSdk3CuriousAnswers"), answers "Test SDK3 Null" with
// success and no object, throws for "Test SDK3 Throws" and refuses any other id. Every object
// counts itself, so a test sees each reference released ("TestSdk3LiveObjects").
#include <array>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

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

// The host's answers to: an unknown interface id, its own id, then messages of -1, 0, 5000 and
// 100000 bytes.
std::array<std::int32_t, 6> curiousAnswers{1, 1, 1, 1, 1, 1};

class CuriousDsp final : public Counted<IMpPlugin> {
 public:
  explicit CuriousDsp(IMpUnknown* given) : given_(given) {}
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    return Answer(iid, kIidMpPlugin, object);
  }
  std::int32_t open() override {
    constexpr MpGuid kUnknown{0x12345678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    void* found = &found;
    curiousAnswers[0] = given_->queryInterface(kUnknown, &found) == kMpNoSupport && !found ? 0 : -9;
    curiousAnswers[1] = given_->queryInterface(kIidMpHost, &found);
    host_ = static_cast<IMpHost*>(found);
    return kMpOk;
  }
  std::int32_t setBuffer(std::int32_t, float*) override { return kMpOk; }
  std::int32_t process(std::int32_t, const MpEvent*) override {
    if (sent_ || !host_) return kMpOk;
    sent_ = true;
    static std::vector<char> bytes(100000, 'x');
    curiousAnswers[2] = host_->sendMessageToGui(1, -1, bytes.data());
    curiousAnswers[3] = host_->sendMessageToGui(2, 0, nullptr);
    curiousAnswers[4] = host_->sendMessageToGui(3, 5000, bytes.data());
    curiousAnswers[5] = host_->sendMessageToGui(4, 100000, bytes.data());
    return kMpOk;
  }
  std::int32_t receiveMessageFromGui(std::int32_t, std::int32_t, const void*) override {
    return kMpOk;
  }

 private:
  IMpUnknown* given_;
  IMpHost* host_ = nullptr;
  bool sent_ = false;
};

class Factory final : public Counted<IMpFactory> {
 public:
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    return Answer(iid, kIidMpFactory, object);
  }
  std::int32_t createInstance(const char16_t* moduleId, std::int32_t subType, IMpUnknown* host,
                              void** object) override {
    *object = nullptr;
    const std::u16string_view id(moduleId);
    if (subType != kSubTypeDsp || !host) return kMpFail;
    if (id == u"Test SDK3 Null") return kMpOk;
    if (id == u"Test SDK3 Throws") throw std::runtime_error("no module");
    if (id == u"Test SDK3 Gain") *object = static_cast<IMpUnknown*>(new GainDsp(host));
    if (id == u"Test SDK3 Curious") *object = static_cast<IMpUnknown*>(new CuriousDsp(host));
    return *object ? kMpOk : kMpFail;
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

__attribute__((visibility("default"))) const std::int32_t* TestSdk3CuriousAnswers() {
  return curiousAnswers.data();
}

}  // extern "C"
