#pragma once
// Presents a feature with metadata M as a plain feature of the same T, so that plain observers
// (GUI input pins) can follow a ranged, enumerated or file-name feature. The value passes
// unchanged both ways: an upstream change reaches the converter through its embedded control and
// its observers; a downstream write goes upstream through the embedded control. Owned by its
// observers together: it deletes itself when the last one leaves (RemoveObserver).
//
// Two NaNs count as equal here, so that a NaN written back and forth between converters and
// splitters ends like any other repeated value instead of circling for ever.
// GUI thread only.

#include "document/features/FeatureAddins.h"

namespace quillon {

class in_gui_converter_base {
 public:
  virtual ~in_gui_converter_base() = default;
  // The embedded control: Attach it to the upstream feature of (T, M).
  virtual generic_control* GetControl() = 0;
};

// P is the value type shown to the observers: T itself, or a wider integer (an enum's 16-bit value
// shown to 32-bit GUI pins).
template <class T, class M, class P = T>
class in_gui_converter final : public has_features,
                               public variable_addin<P, MetaData_none>,
                               public in_gui_converter_base {
 public:
  in_gui_converter() : variable_addin<P, MetaData_none>(this), upstream_(this) {}

  generic_control* GetControl() override { return &upstream_; }
  control_addin<T, M>& Upstream() { return upstream_; }

  void RemoveObserver(generic_control* observer) override {
    variable_addin<P, MetaData_none>::RemoveObserver(observer);
    if (!this->HasObservers()) delete this;
  }
  // Upstream changed: take its value; the write-back finds it equal upstream.
  void OnControlValueChanged(generic_control*) override {
    this->SetValue(static_cast<P>(upstream_.GetValue()), &upstream_);
  }
  // Stored a new value: upstream gets it (its other observers hear of it).
  void OnFeatureChanged(generic_feature*) override {
    upstream_.SetValue(static_cast<T>(this->GetValue()));
  }

 protected:
  bool Same(const P& a, const P& b) const override { return SameOrBothNaN(a, b); }

 private:
  ~in_gui_converter() override = default;
  control_addin<T, M> upstream_;
};

}  // namespace quillon
