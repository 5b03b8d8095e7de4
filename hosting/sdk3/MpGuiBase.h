#pragma once
// The base classes a newer-SDK module's GUI part is written on (the module side of
// IMpUserInterfaceHost). Both keep the host's interface and the part's GUI pins: a pin made as a
// member with its pin id registers itself, takes the values the host sets (setPin) and runs its
// change callback (there and on notifyPin); Set sends a value to the host (pinTransmit).
// MpGuiBase answers IMpUserInterface and is given its host at construction or through
// IoldSchoolInitialisation; a host without IMpUserInterfaceHost is refused by throwing
// kHostNotSupported. MpGuiBase2 answers IMpUserInterface2, whose setHost answers -2 for such a
// host. The drawing bases stand on them (QnGuiGraphicsBases.h, MpGuiWindowsGfxBase.h).
//
// Reference counted: made with a count of 0; the last release deletes the part. GUI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/sdk3/Sdk3GuiInterfaces.h"
#include "hosting/sdk3/OldSchoolInitialisation.h"

namespace quillon::qnsdk {

inline constexpr char kHostNotSupported[] = "host Interfaces not supported";

class MpGuiPinBase;

// What both GUI bases keep: the reference count, the host and the pins by id.
class MpGuiPartCore {
 public:
  virtual ~MpGuiPartCore() { pins_.clear(); }

  IMpUserInterfaceHost* Host() const { return host_; }
  void RegisterPin(MpGuiPinBase& pin);

 protected:
  MpGuiPartCore() = default;
  MpGuiPartCore(const MpGuiPartCore&) = delete;
  MpGuiPartCore& operator=(const MpGuiPartCore&) = delete;

  std::int32_t AddReference() { return ++references_; }
  // Deletes the part at 0.
  std::int32_t DropReference();
  // An unknown pin id answers -1; a value its pin cannot take also answers -1.
  std::int32_t SetPinValue(std::int32_t pinId, std::int32_t voice, std::int32_t size,
                           const void* data);
  std::int32_t NotifyPinValue(std::int32_t pinId, std::int32_t voice);
  // The host's interface of that id, or null.
  static void* Query(IMpUnknown* host, const MpGuid& iid);
  // As Query; throws kHostNotSupported when the host lacks it.
  static void* Require(IMpUnknown* host, const MpGuid& iid);
  void SetHostInterface(void* host) { host_ = static_cast<IMpUserInterfaceHost*>(host); }

 private:
  std::int32_t references_ = 0;
  IMpUserInterfaceHost* host_ = nullptr;
  std::map<std::int32_t, MpGuiPinBase*> pins_;
};

class MpGuiPinBase {
 public:
  MpGuiPinBase(MpGuiPartCore& owner, std::int32_t id);
  virtual ~MpGuiPinBase() = default;
  MpGuiPinBase(const MpGuiPinBase&) = delete;
  MpGuiPinBase& operator=(const MpGuiPinBase&) = delete;

  std::int32_t Id() const { return id_; }
  // Runs after a value arrives from the host and on notifyPin (with the voice).
  void OnChange(std::function<void(std::int32_t voice)> callback) {
    callback_ = std::move(callback);
  }
  void Changed(std::int32_t voice) {
    if (callback_) callback_(voice);
  }
  // The host's raw form of the value; false when it does not fit the pin's type.
  virtual bool SetRaw(std::int32_t size, const void* data) = 0;

 protected:
  void Transmit(std::int32_t size, const void* data);

 private:
  MpGuiPartCore& owner_;
  std::int32_t id_;
  std::function<void(std::int32_t)> callback_;
};

// A pin of one value: int32, float, bool or text (UTF-16 without terminator).
template <class T>
class MpGuiPin final : public MpGuiPinBase {
 public:
  using MpGuiPinBase::MpGuiPinBase;
  const T& Value() const { return value_; }
  // Keeps the value and sends it to the host.
  void Set(const T& value);
  bool SetRaw(std::int32_t size, const void* data) override;

 private:
  T value_{};
};

// The operations both GUI interfaces share, over the core.
template <class Interface>
class MpGuiPart : public MpGuiPartCore, public Interface {
 public:
  std::int32_t addRef() override { return AddReference(); }
  std::int32_t release() override { return DropReference(); }
  std::int32_t initialize() override { return kMpOk; }
  std::int32_t setPin(std::int32_t pinId, std::int32_t voice, std::int32_t size,
                      const void* data) override {
    return SetPinValue(pinId, voice, size, data);
  }
  std::int32_t notifyPin(std::int32_t pinId, std::int32_t voice) override {
    return NotifyPinValue(pinId, voice);
  }
  std::int32_t receiveMessageFromAudio(std::int32_t, std::int32_t, const void*) override {
    return kMpOk;
  }
  std::int32_t onCreateContextMenu() override { return kMpOk; }
  std::int32_t onContextMenu(std::int32_t) override { return kMpOk; }
};

class MpGuiBase : public MpGuiPart<IMpUserInterface>, public IoldSchoolInitialisation {
 public:
  // `host` may be null and be given later (setHost).
  explicit MpGuiBase(IMpUnknown* host = nullptr);

  std::int32_t queryInterface(const MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return AddReference(); }
  std::int32_t release() override { return DropReference(); }
  std::int32_t setHost(IMpUnknown* host) override;
};

class MpGuiBase2 : public MpGuiPart<IMpUserInterface2> {
 public:
  std::int32_t queryInterface(const MpGuid& iid, void** object) override;
  // -2 when `host` lacks IMpUserInterfaceHost (the part keeps no host then).
  std::int32_t setHost(IMpUnknown* host) override;
};

}  // namespace quillon::qnsdk
