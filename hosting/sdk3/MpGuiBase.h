#pragma once
// The base classes a newer-SDK module's GUI part is written on (the module side of
// IMpUserInterfaceHost). MpGuiBase answers IMpUserInterface, keeps the host's interface and the
// part's GUI pins: a pin made as a member with its pin id registers itself, takes the values the
// host sets (setPin) and runs its change callback (there and on notifyPin); Set sends a value to
// the host (pinTransmit). QnGuiCompositedGfxBase adds drawing on the panel: measure answers the
// offered size clamped to 15..100 pixels, arrange keeps the rectangle, and capture and repaint
// requests go to the host's panel-drawing interface.
//
// A host without the interfaces a base needs is refused by throwing kHostNotSupported (from the
// constructor, or from setHost when the host is given later). Reference counted: made with a
// count of 0; the last release deletes the part. GUI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/sdk3/Sdk3GuiInterfaces.h"
#include "hosting/sdk3/OldSchoolInitialisation.h"

namespace quillon::qnsdk {

inline constexpr char kHostNotSupported[] = "host Interfaces not supported";

class MpGuiBase;

class MpGuiPinBase {
 public:
  MpGuiPinBase(MpGuiBase& owner, std::int32_t id);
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
  MpGuiBase& owner_;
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

class MpGuiBase : public IMpUserInterface, public IoldSchoolInitialisation {
 public:
  // `host` may be null and be given later (setHost).
  explicit MpGuiBase(IMpUnknown* host = nullptr);
  virtual ~MpGuiBase();

  std::int32_t queryInterface(const MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return ++references_; }
  std::int32_t release() override;

  std::int32_t initialize() override { return kMpOk; }
  // An unknown pin id answers -1; a value its pin cannot take also answers -1.
  std::int32_t setPin(std::int32_t pinId, std::int32_t voice, std::int32_t size,
                      const void* data) override;
  std::int32_t notifyPin(std::int32_t pinId, std::int32_t voice) override;
  std::int32_t receiveMessageFromAudio(std::int32_t, std::int32_t, const void*) override {
    return kMpOk;
  }
  std::int32_t onCreateContextMenu() override { return kMpOk; }
  std::int32_t onContextMenu(std::int32_t) override { return kMpOk; }
  std::int32_t setHost(IMpUnknown* host) override;

  IMpUserInterfaceHost* Host() const { return host_; }
  void RegisterPin(MpGuiPinBase& pin) { pins_[pin.Id()] = &pin; }

 protected:
  // Asks `host` for the interface; throws kHostNotSupported when it has none.
  static void* Require(IMpUnknown* host, const MpGuid& iid);

 private:
  std::int32_t references_ = 0;
  IMpUserInterfaceHost* host_ = nullptr;
  std::map<std::int32_t, MpGuiPinBase*> pins_;
};

class QnGuiCompositedGfxBase : public MpGuiBase, public IQnGraphicsComposited {
 public:
  static constexpr std::int32_t kSmallest = 15;
  static constexpr std::int32_t kLargest = 100;

  explicit QnGuiCompositedGfxBase(IMpUnknown* host = nullptr);

  std::int32_t queryInterface(const MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return MpGuiBase::addRef(); }
  std::int32_t release() override { return MpGuiBase::release(); }
  std::int32_t setHost(IMpUnknown* host) override;

  std::int32_t paint(void*) override { return kMpOk; }
  std::int32_t measure(std::int32_t availableWidth, std::int32_t availableHeight,
                       std::int32_t* width, std::int32_t* height) override;
  std::int32_t arrange(const MpRect* rect) override;
  std::int32_t open() override { return kMpOk; }
  std::int32_t close() override { return kMpOk; }
  std::int32_t onLButtonDown(std::uint32_t, std::int32_t, std::int32_t) override { return kMpOk; }
  std::int32_t onMouseMove(std::uint32_t, std::int32_t, std::int32_t) override { return kMpOk; }
  std::int32_t onLButtonUp(std::uint32_t, std::int32_t, std::int32_t) override { return kMpOk; }

  IQnGraphicsHostComposited* GraphicsHost() const { return graphicsHost_; }
  const MpRect& Rect() const { return rect_; }
  // Repaints the whole part.
  void Invalidate();

 private:
  IQnGraphicsHostComposited* graphicsHost_ = nullptr;
  MpRect rect_{};
};

}  // namespace quillon::qnsdk
