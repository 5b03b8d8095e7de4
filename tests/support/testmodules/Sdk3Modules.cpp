// A newer-SDK module library written on MpPluginBase, as a module author writes one:
//   "Test SDK3 Gain": audio In (pin 0) times audio Gain (pin 1) on audio Out (pin 2); a message
//     from the GUI half comes back to it with the id plus one.
//   "Test SDK3 Gate": MIDI In (pin 0) gives audio Gate (pin 1): 0.5 (5 V) while a note is held,
//     from the message's own sample.
// Exports for the tests: objects alive, process calls made, sleeps asked for.
#include <atomic>
#include <cstdint>
#include <string_view>

#include "hosting/sdk3/MpPluginBase.h"

namespace {

using namespace quillon::qnsdk;

std::atomic<std::int32_t> liveObjects{0};
std::atomic<std::int64_t> processCalls{0};

class Counted {
 public:
  Counted() { ++liveObjects; }
  ~Counted() { --liveObjects; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

class CountedModule : public MpPluginBase, private Counted {
 public:
  explicit CountedModule(IMpUnknown* host) : MpPluginBase(host) {}
  std::int32_t process(std::int32_t count, const MpEvent* events) override {
    ++processCalls;
    return MpPluginBase::process(count, events);
  }
};

class Gain final : public CountedModule {
 public:
  explicit Gain(IMpUnknown* host) : CountedModule(host) { SetSubProcess(&Gain::SubProcess); }

  std::int32_t receiveMessageFromGui(std::int32_t id, std::int32_t size,
                                     const void* data) override {
    return Host()->sendMessageToGui(id + 1, size, data);
  }

 private:
  void OnSetPins() override { out_.SetStreaming(in_.IsStreaming() || gain_.IsStreaming()); }
  void SubProcess(std::int32_t position, std::int32_t count) {
    const float* in = in_.Buffer() + position;
    const float* gain = gain_.Buffer() + position;
    float* out = out_.Buffer() + position;
    for (std::int32_t i = 0; i < count; ++i) out[i] = in[i] * gain[i];
  }

  MpAudioInPin in_{*this, 0};
  MpAudioInPin gain_{*this, 1};
  MpAudioOutPin out_{*this, 2};
};

class Gate final : public CountedModule {
 public:
  explicit Gate(IMpUnknown* host) : CountedModule(host) { SetSubProcess(&Gate::SubProcess); }

 private:
  static constexpr float kHigh = 0.5f;

  void OnMidiMessage(std::int32_t, const std::uint8_t* bytes, std::int32_t size) override {
    if (size < 3) return;
    const std::uint8_t status = bytes[0] & 0xF0;
    const bool on = status == 0x90 && bytes[2] > 0;
    const bool off = status == 0x80 || (status == 0x90 && bytes[2] == 0);
    if (on) ++held_;
    if (off && held_ > 0) --held_;
    if (!on && !off) return;
    out_.SetStreaming(false);  // one change at this sample
    ResetSleepCountdown();
  }
  void SubProcess(std::int32_t position, std::int32_t count) {
    float* out = out_.Buffer() + position;
    const float level = held_ > 0 ? kHigh : 0.0f;
    for (std::int32_t i = 0; i < count; ++i) out[i] = level;
  }

  std::int32_t held_ = 0;
  MpMidiInPin in_{*this, 0};
  MpAudioOutPin out_{*this, 1};
};

class Factory final : public IMpFactory, private Counted {
 public:
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    if (!(iid == kIidMpFactory || iid == kIidMpUnknown)) {
      *object = nullptr;
      return kMpNoSupport;
    }
    *object = static_cast<IMpFactory*>(this);
    addRef();
    return kMpOk;
  }
  std::int32_t addRef() override { return ++references_; }
  std::int32_t release() override {
    if (--references_ > 0) return references_;
    delete this;
    return 0;
  }
  std::int32_t createInstance(const char16_t* moduleId, std::int32_t subType, IMpUnknown* host,
                              void** object) override {
    *object = nullptr;
    if (subType != kSubTypeDsp || !host) return kMpFail;
    const std::u16string_view id(moduleId);
    MpPluginBase* made = nullptr;
    if (id == u"Test SDK3 Gain") made = new Gain(host);
    if (id == u"Test SDK3 Gate") made = new Gate(host);
    if (!made) return kMpFail;
    return made->queryInterface(kIidMpUnknown, object);
  }

 private:
  std::int32_t references_ = 1;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t MP_GetFactory(void** object) {
  *object = static_cast<IMpUnknown*>(new Factory);
  return kMpOk;
}

__attribute__((visibility("default"))) std::int32_t TestSdk3ModulesLiveObjects() {
  return liveObjects.load();
}

__attribute__((visibility("default"))) std::int64_t TestSdk3ModulesProcessCalls() {
  return processCalls.load();
}

}  // extern "C"
