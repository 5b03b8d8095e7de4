/*
 * Keeps two lists in step: the observers of a feature and, in each control, the features listing
 * it, with one entry on both sides per attachment. Whichever side is destroyed first uses its own
 * list to take itself off the other, so neither keeps a pointer to a dead object.
 */
#include "document/features/generic_feature.h"

#include <algorithm>

namespace quillon {

namespace {
template <class T>
bool contains(const std::vector<T*>& list, const T* value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

template <class T>
void eraseAll(std::vector<T*>& list, const T* value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

template <class T>
void eraseOne(std::vector<T*>& list, const T* value) {
  const auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}
}  // namespace

generic_feature::~generic_feature() {
  // The front is read afresh each round because OnFeatureGone may change the list. Both entries go
  // before the call, one pair at a time, so a control listed twice is told twice.
  while (!observers_.empty()) {
    generic_control* first = observers_.front();
    observers_.erase(observers_.begin());
    eraseOne(first->listedBy_, static_cast<const generic_feature*>(this));
    first->OnFeatureGone(this);
  }
}

void generic_feature::AddObserver(generic_control* observer) {
  if (!observer) return;
  observers_.push_back(observer);
  observer->listedBy_.push_back(this);
}

void generic_feature::RemoveObserver(generic_control* observer) {
  if (observer) Unlist(observer);
}

// Not virtual, so a control's destructor can use it without running a RemoveObserver override that
// deletes the feature.
void generic_feature::Unlist(generic_control* observer) {
  eraseAll(observers_, static_cast<const generic_control*>(observer));
  eraseAll(observer->listedBy_, static_cast<const generic_feature*>(this));
  observer->OnUnlisted(this);
}

template <class Call>
void generic_feature::ForEachObserver(Call call) {
  // The walk uses a copy, so observers added during it are not called. The live list is checked
  // before each pointer is used, as an earlier call may have destroyed that observer.
  const std::vector<generic_control*> snapshot = observers_;
  for (generic_control* observer : snapshot)
    if (contains(observers_, static_cast<const generic_control*>(observer))) call(*observer);
}

void generic_feature::NotifyOthers(generic_control* except) {
  ForEachObserver([except](generic_control& observer) {
    if (&observer != except) observer.OnValueChanged();
  });
}

void generic_feature::CallObservers(const std::function<void(generic_control&)>& call) {
  ForEachObserver(call);
}

void generic_feature::UpdateObservers() {
  ForEachObserver([](generic_control& observer) {
    observer.OnMetadataChanged();
    observer.OnValueChanged();
  });
}

generic_control::~generic_control() {
  while (!listedBy_.empty()) listedBy_.back()->Unlist(this);
}

bool generic_control::Attach(generic_feature* feature) {
  if (feature) feature->AddObserver(this);
  return true;
}

void generic_control::Detach() {
  if (generic_feature* feature = GetFeature()) feature->RemoveObserver(this);
}

}  // namespace quillon
