#pragma once
// Keeps any number of plain features (targets) of type T in step with itself, a feature of
// (T, M) that document controls follow. A target's change reaches every other target and the
// document controls; a document control's write reaches every target. Adding a target takes its
// value at once: the most recently added target's value wins. Owned by whoever made it; its
// target controls die with it (each leaving its target), then its document controls are detached.
//
// As in the converter, two NaNs count as equal, so a NaN cannot circle between adapters.
// GUI thread only.

#include <memory>
#include <vector>

#include "document/features/FeatureAddins.h"

namespace quillon {

class in_gui_splitter_base {
 public:
  virtual ~in_gui_splitter_base() = default;
  // Follows `feature` with a new target control; answers that control's Attach.
  virtual bool AddTarget(generic_feature* feature) = 0;
};

// P is the targets' value type: T itself, or a wider integer (32-bit GUI pins following an enum's
// 16-bit value).
template <class T, class M, class P = T>
class in_gui_splitter final : public has_features,
                              public variable_addin<T, M>,
                              public in_gui_splitter_base {
 public:
  using target_control = control_addin<P, MetaData_none>;

  in_gui_splitter() : variable_addin<T, M>(this) {}
  ~in_gui_splitter() override { targets_.clear(); }

  bool AddTarget(generic_feature* feature) override {
    targets_.push_back(std::make_unique<target_control>(this));
    return targets_.back()->Attach(feature);
  }
  std::size_t TargetCount() const { return targets_.size(); }

  // A target changed: take its value (the other targets and the document controls follow).
  void OnControlValueChanged(generic_control* control) override {
    auto* target = static_cast<target_control*>(control);
    this->SetValue(static_cast<T>(target->GetValue()), target);
  }
  // Stored a new value: every target gets it, in the order they were added.
  void OnFeatureChanged(generic_feature*) override {
    const P value = static_cast<P>(this->GetValue());
    for (std::size_t i = 0; i < targets_.size(); ++i) targets_[i]->SetValue(value);
  }

 protected:
  bool Same(const T& a, const T& b) const override { return SameOrBothNaN(a, b); }

 private:
  std::vector<std::unique_ptr<target_control>> targets_;
};

}  // namespace quillon
