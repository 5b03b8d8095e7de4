#pragma once
// A single-value GUI input pin: a control of T that follows an output pin, a default value, a
// converter or a splitter target of exactly its own type, or T's null feature. A change of the
// followed value runs the pin's delegates. SetFromText sets the pin's default: written upstream
// (and the delegates run) when connected, else held by a new self-freeing default variable.
// SetFromRaw writes upstream with no source, so every observer, this pin included, hears of it;
// on the null feature it is lost. Detach returns to the null feature and runs the disconnect
// delegates. Destroying the pin releases its delegates, then leaves what it follows.
// GUI thread only.

#include "document/features/FeatureAddins.h"
#include "panel/pins/GuiPinValue.h"
#include "panel/pins/IGuiPin.h"

namespace quillon {

template <class T>
class GuiPinIn final : public control_std<T, MetaData_none>, public GuiPin {
 public:
  ~GuiPinIn() override { ReleaseDelegatesThenLeave(); }

  void OnValueChanged() override { NotifyUpdate(0); }
  void Detach() override {
    control_std<T, MetaData_none>::Detach();
    NotifyUntilHandled();  // may delete this pin
  }

  void SetFromText(const std::u16string& text) override {
    const T value = GuiPinValue<T>::Parse(text);
    if (this->IsConnected()) {
      this->Feature()->SetValue(value, this);
      OnValueChanged();
      return;
    }
    this->Attach(new gui_default_variable<T>(value));
  }
  void SetFromRaw(const void* data, std::int32_t size, std::int32_t /*voice*/) override {
    T value{};
    if (GuiPinValue<T>::FromRaw(data, size, value)) this->Feature()->SetValue(value, nullptr);
  }
  void GetRaw(void** data, std::int32_t* size, std::int32_t /*voice*/) override {
    CopyRaw(this->GetValue(), data, size);
  }
  std::int32_t GetDatatype() const override { return GuiPinValue<T>::kDatatype; }
  std::int32_t GetDirection() const override { return kGuiPinIn; }

 private:
  // Leaving may free a default variable or converter, whose last observer this pin was; no
  // delegate of a half-destroyed pin may run meanwhile.
  void ReleaseDelegatesThenLeave() {
    this->ReleaseDelegates();
    this->Leave();
  }
};

}  // namespace quillon
