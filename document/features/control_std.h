#pragma once
// The typed observer: a control of (T, M) follows exactly one feature, never none. It can follow
// only a variable_base<T, M> of the same T and M; anything else (or Detach) leaves it on the null
// feature of (T, M), which reads T's default and loses its writes. Attach does not leave the
// feature followed before: a caller that reconnects a control first calls RemoveObserver on the
// old feature. A control taken off its feature's list follows the null feature from then on. A
// destroyed control leaves its feature through RemoveObserver, so a feature that
// deletes itself with its last observer (default values, converters) does so.
// GUI thread only.

#include "document/features/variable.h"

namespace quillon {

template <class T, class M>
class control_std : public generic_control {
 public:
  using feature_type = variable_base<T, M>;

  control_std() = default;
  ~control_std() override { Leave(); }

  // On a variable_base<T, M>: follows it, is listed by it, hears OnMetadataChanged then
  // OnValueChanged, and answers true. Otherwise: follows the null feature, answers false.
  bool Attach(generic_feature* feature) override {
    auto* typed = dynamic_cast<feature_type*>(feature);
    if (typed == nullptr || typed == &NullFeature<T, M>()) {
      Follow(&NullFeature<T, M>());
      return false;
    }
    Follow(typed);
    generic_control::Attach(typed);
    OnMetadataChanged();
    OnValueChanged();
    return true;
  }
  // Back to the null feature; the old feature is not told.
  void Detach() override { Follow(&NullFeature<T, M>()); }
  void OnFeatureGone(generic_feature* feature) override {
    if (feature == followed_) Detach();
  }
  // Taken off the followed feature's list (RemoveObserver): it may delete itself now, so the
  // control stops following it rather than keep a pointer that could dangle.
  void OnUnlisted(generic_feature* feature) override {
    if (feature == followed_) Follow(&NullFeature<T, M>());
  }
  generic_feature* GetFeature() const override { return followed_; }
  bool IsConnected() const { return feature_ != &NullFeature<T, M>(); }

  const T& GetValue() const { return feature_->GetValue(); }
  const M& GetMetaData() const { return feature_->GetMetaData(); }
  // Writes through the followed feature; this control is not told of its own write.
  void SetValue(const T& value) { feature_->SetValue(value, this); }
  feature_type* Feature() const { return feature_; }

 protected:
  // Leaves the followed feature (RemoveObserver, which may delete it) and follows the null one.
  void Leave() {
    generic_feature* old = followed_;
    Follow(&NullFeature<T, M>());
    if (old != followed_) old->RemoveObserver(this);
  }

 private:
  void Follow(feature_type* feature) {
    feature_ = feature;
    followed_ = feature;
  }

  feature_type* feature_ = &NullFeature<T, M>();
  // The same object as its generic_feature, kept so that a feature's own destructor, which has
  // already left its typed part, is recognised without converting a pointer to it.
  generic_feature* followed_ = &NullFeature<T, M>();
};

}  // namespace quillon
