#pragma once
// The base class a newer-SDK module's audio part is written on (the module side of IMpHost). It
// answers IMpPlugin and IMpPlugin2, keeps the host, checks its pins against the host's pin list
// at open, walks each call's events (running the module's sub-process function up to each group
// of events of one time, then handing them to its pins), and sleeps: while no input streams the
// module runs a countdown of one block after its last change and then asks the host to sleep.
//
// A module derives from it, makes its pins as members, chooses its sub-process function with
// SetSubProcess and reacts to pin changes in OnSetPins. Reference counted: made with a count of
// 0; the last release deletes it. Audio thread, except construction and open.

#include <cstdint>
#include <map>

#include "engine/sdk3/Sdk3Interfaces.h"
#include "hosting/sdk3/MpPins.h"
#include "hosting/sdk3/OldSchoolInitialisation.h"

namespace quillon::qnsdk {

class MpPluginBase : public IMpPlugin, public IMpPlugin2, public IoldSchoolInitialisation {
 public:
  // `host` may be null and be given later (setHost or IMpPlugin2's open).
  explicit MpPluginBase(IMpUnknown* host = nullptr);
  virtual ~MpPluginBase();

  std::int32_t queryInterface(const MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return ++references_; }
  std::int32_t release() override;

  // IMpPlugin: forwards to IMpPlugin2 with the kept host.
  std::int32_t open() override { return open(host_); }
  // IMpPlugin2. Open fails when the host is missing or a pin of the module is not among the host's
  // pins with the same direction and datatype (its XML does not match).
  std::int32_t open(IMpUnknown* host) override;
  std::int32_t setBuffer(std::int32_t pinId, float* buffer) override;
  std::int32_t process(std::int32_t count, const MpEvent* events) override;
  std::int32_t receiveMessageFromGui(std::int32_t, std::int32_t, const void*) override {
    return kMpOk;
  }
  std::int32_t setHost(IMpUnknown* host) override;

  IMpHost* Host() const { return host_; }
  // The sample position inside the current call.
  std::int32_t BlockPosition() const { return blockPosition_; }
  void RegisterPin(MpPinBase& pin);

 protected:
  using SubProcess = void (MpPluginBase::*)(std::int32_t position, std::int32_t count);
  template <class Module>
  void SetSubProcess(void (Module::*function)(std::int32_t, std::int32_t)) {
    subProcess_ = static_cast<SubProcess>(function);
  }
  // After events of type 100 to 102 of one time.
  virtual void OnSetPins() {}
  virtual void OnMidiMessage(std::int32_t pinId, const std::uint8_t* bytes, std::int32_t size) {}
  // Keeps the module awake (a module whose output moves without its inputs streaming).
  void SetSleepAllowed(bool allowed) { sleepAllowed_ = allowed; }
  void ResetSleepCountdown();

 private:
  friend class MpMidiInPin;
  bool CheckPinsAgainstHost();
  void RunSubProcess(std::int32_t position, std::int32_t count, bool lastOfCall);
  void TakeEvent(const MpEvent& event, bool& pinsChanged);
  bool AnyInputStreaming() const;

  std::int32_t references_ = 0;
  IMpHost* host_ = nullptr;
  std::map<std::int32_t, MpPinBase*> pins_;         // by pin id
  std::map<std::int32_t, MpPinBase*> pinsByIndex_;  // by the host's plug index, after open
  SubProcess subProcess_ = nullptr;
  std::int32_t blockPosition_ = 0;
  std::int32_t blockSize_ = 96;
  std::int32_t sleepCountdown_ = 0;
  bool sleepAllowed_ = true;
};

}  // namespace quillon::qnsdk
