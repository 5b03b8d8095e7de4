#pragma once
// The GUI pin interface and its base. A GUI pin is a typed value port of a panel-side object (a
// GUI module, a control, a converter, the patch automation of a structure); values cross to
// external module GUIs in a fixed raw form per datatype (GuiPinValue.h), handed out as `malloc`ed
// copies that the receiver frees with `free`.
//
// A pin owns its update delegates: they tell the pin's owner of a change (OnPinUpdate with the
// voice) and of a lost connection (OnPinDisconnected; NotifyUntilHandled stops at the first that
// answers true, and such a delegate may have deleted the pin, so nothing of it is touched after).
// GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class HasGuiPins;

class IGuiPinUpdateDelegate {
 public:
  virtual void Release() { delete this; }
  virtual void OnPinUpdate(std::int32_t voice) = 0;
  // True: handled (the pin may be gone).
  virtual bool OnPinDisconnected() { return false; }
  virtual ~IGuiPinUpdateDelegate() = default;
};

inline constexpr std::int32_t kGuiPinIn = 0;
inline constexpr std::int32_t kGuiPinOut = 1;

class IGuiPin {
 public:
  virtual ~IGuiPin() = default;
  virtual void SetFromText(const std::u16string& text) = 0;
  // A size that cannot hold the datatype's raw form (or a negative one) is refused: nothing
  // changes. Voices outside 0..127 are refused by per-voice pins.
  virtual void SetFromRaw(const void* data, std::int32_t size, std::int32_t voice) = 0;
  // A `malloc`ed copy of the raw form (null when its size is 0); the caller frees it.
  virtual void GetRaw(void** data, std::int32_t* size, std::int32_t voice) = 0;
  // Files the pin in the owner's map (not owned) and adds the delegate when there is one.
  virtual void Connect(HasGuiPins& owner, std::int32_t index, IGuiPinUpdateDelegate* delegate) = 0;
  virtual std::int32_t GetDatatype() const = 0;
  virtual std::int32_t GetDirection() const = 0;
};

class GuiPin : public IGuiPin {
 public:
  GuiPin() = default;
  GuiPin(const GuiPin&) = delete;
  GuiPin& operator=(const GuiPin&) = delete;
  // Releases every delegate, first to last.
  ~GuiPin() override;

  void Connect(HasGuiPins& owner, std::int32_t index, IGuiPinUpdateDelegate* delegate) override;
  // The pin owns it from now on.
  void AddDelegate(IGuiPinUpdateDelegate* delegate);
  // OnPinUpdate (voice) on every delegate, first to last.
  void NotifyUpdate(std::int32_t voice = 0);
  // OnPinDisconnected on the delegates until one answers true.
  void NotifyUntilHandled();
  std::size_t DelegateCount() const { return delegates_.size(); }

 protected:
  // Releases every delegate now, first to last (before a pin leaves what it follows).
  void ReleaseDelegates();

 private:
  std::vector<IGuiPinUpdateDelegate*> delegates_;
};

}  // namespace quillon
