#pragma once
// Features and controls that live inside an owner object and tell its has_features part:
// control_addin (the followed value or metadata changed) and variable_addin (its own value was
// set with SetValue; SetValueQuiet does not tell). gui_default_variable<T> holds a GUI input
// pin's default value and deletes itself when its last observer leaves.
// GUI thread only.

#include "document/features/control_std.h"
#include "document/features/has_features.h"

namespace quillon {

template <class T, class M>
class control_addin : public control_std<T, M> {
 public:
  explicit control_addin(has_features* owner) : owner_(owner) {}
  void OnValueChanged() override { owner_->OnControlValueChanged(this); }
  void OnMetadataChanged() override { owner_->OnControlMetadataChanged(this); }

 private:
  has_features* owner_;
};

template <class T, class M>
class variable_addin : public variable<T, M> {
 public:
  explicit variable_addin(has_features* owner) : owner_(owner) {}

 protected:
  void OnChanged() override { owner_->OnFeatureChanged(this); }

 private:
  has_features* owner_;
};

// Owned by its observers together: RemoveObserver of the last one deletes it, so callers must
// not touch it afterwards.
template <class T>
class gui_default_variable final : public variable<T, MetaData_none> {
 public:
  explicit gui_default_variable(T value) : variable<T, MetaData_none>(std::move(value)) {}
  void RemoveObserver(generic_control* observer) override {
    variable<T, MetaData_none>::RemoveObserver(observer);
    if (!this->HasObservers()) delete this;
  }

 private:
  ~gui_default_variable() override = default;
};

}  // namespace quillon
