#pragma once
// A single-value GUI output pin: a variable of T whose observers are the inputs joined to it.
// SetValue (delegates, then every observer but the writer) and SetValueQuiet (observers only) are
// guarded by an in-update flag: a nested set of the same pin, from a delegate or an observer, is
// dropped. SetFromText sets the value as SetValue does; SetFromRaw as SetValueQuiet (the road by
// which the pin's owner publishes). Removing an observer runs the disconnect delegates.
// Destroying the pin releases its delegates, then detaches every input (each runs its own
// disconnect delegates). GUI thread only.

#include "document/features/variable.h"
#include "panel/pins/GuiPinValue.h"
#include "panel/pins/IGuiPin.h"

namespace quillon {

template <class T>
class GuiPinOut final : public variable<T, MetaData_none>, public GuiPin {
 public:
  void SetValue(const T& value, generic_control* source) override {
    if (inUpdate_) return;
    inUpdate_ = true;
    variable<T, MetaData_none>::SetValue(value, source);
    inUpdate_ = false;
  }
  void SetValueQuiet(const T& value) override {
    if (inUpdate_) return;
    inUpdate_ = true;
    variable<T, MetaData_none>::SetValueQuiet(value);
    inUpdate_ = false;
  }
  void RemoveObserver(generic_control* observer) override {
    variable<T, MetaData_none>::RemoveObserver(observer);
    NotifyUntilHandled();  // may delete this pin
  }

  void SetFromText(const std::u16string& text) override {
    SetValue(GuiPinValue<T>::Parse(text), nullptr);
  }
  void SetFromRaw(const void* data, std::int32_t size, std::int32_t /*voice*/) override {
    T value{};
    if (GuiPinValue<T>::FromRaw(data, size, value)) SetValueQuiet(value);
  }
  void GetRaw(void** data, std::int32_t* size, std::int32_t /*voice*/) override {
    CopyRaw(this->GetValue(), data, size);
  }
  std::int32_t GetDatatype() const override { return GuiPinValue<T>::kDatatype; }
  std::int32_t GetDirection() const override { return kGuiPinOut; }

 protected:
  void OnChanged() override { NotifyUpdate(0); }

 private:
  bool inUpdate_ = false;
};

}  // namespace quillon
