#pragma once
// Observable features and their observers. A feature (a title, a pin value, a parameter) keeps
// its observers in attachment order, not owned; a control observes one feature at a time and is
// told when its value or metadata changed. The typed features and controls (variables, GUI pins,
// splitters, converters) derive from these bases.
//
// Either side may go first: a destroyed feature takes each observer off its list, first attached
// first, and tells it OnFeatureGone; a destroyed control leaves every feature that still lists it.
// GUI thread only.

#include <cstddef>
#include <functional>
#include <vector>

namespace quillon {

class generic_control;

class generic_feature {
 public:
  generic_feature() = default;
  generic_feature(const generic_feature&) = delete;
  generic_feature& operator=(const generic_feature&) = delete;
  virtual ~generic_feature();

  // Removes every entry of the observer.
  virtual void RemoveObserver(generic_control* observer);
  // OnValueChanged of every observer other than `except` (null: all), in list order.
  virtual void NotifyOthers(generic_control* except);

  // Appends the observer; one attached twice is listed twice.
  void AddObserver(generic_control* observer);
  bool HasObservers() const { return !observers_.empty(); }
  std::size_t ObserverCount() const { return observers_.size(); }
  // Every observer in list order: OnMetadataChanged, then OnValueChanged.
  void UpdateObservers();

 protected:
  // `call` on each observer as ForEachObserver below walks them.
  void CallObservers(const std::function<void(generic_control&)>& call);

 private:
  // Calls `call` on each observer listed when the walk started that is still listed when its
  // turn comes, so observers may detach themselves or others from inside the call.
  template <class Call>
  void ForEachObserver(Call call);
  // Removes every entry of the observer on both sides, whatever RemoveObserver was made to do.
  void Unlist(generic_control* observer);
  friend class generic_control;

  std::vector<generic_control*> observers_;
};

class generic_control {
 public:
  generic_control() = default;
  generic_control(const generic_control&) = delete;
  generic_control& operator=(const generic_control&) = delete;
  // Leaves every feature that still lists this control.
  virtual ~generic_control();

  // The feature's AddObserver (this); answers true.
  virtual bool Attach(generic_feature* feature);
  // Asks the followed feature (GetFeature) to RemoveObserver (this).
  virtual void Detach();
  // The feature this control was listed by is being destroyed; it has already unlisted it.
  virtual void OnFeatureGone(generic_feature* feature) = 0;
  // Re-read the followed value.
  virtual void OnValueChanged() {}
  // Called before an update of the value (after a metadata change, for instance).
  virtual void OnMetadataChanged() {}
  // The feature the control follows; null when none.
  virtual generic_feature* GetFeature() const = 0;
  // The feature has just taken every entry of this control off its list.
  virtual void OnUnlisted(generic_feature* /*feature*/) {}

 private:
  friend class generic_feature;
  // The features listing this control, one entry per listing.
  std::vector<generic_feature*> listedBy_;
};

}  // namespace quillon
