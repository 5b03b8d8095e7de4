#pragma once
// Typed features: a value of type T with metadata M (MetaData_none, MetaData_enum,
// MetaData_ranged<float>, MetaData_filename) and the observers of generic_feature.
//
// variable_base<T, M> is the typed face a control of (T, M) follows; variable<T, M> holds the
// value and the metadata. A write stores only a value that differs (exact: a NaN always differs,
// text by content, a blob by size and bytes), runs the change hook, then tells every observer but
// the writer; SetValueQuiet tells everyone and skips the hook; SetValueSilently tells no one.
// Equal values are what end every notification cycle. variable_dummy<T, M> is the one
// process-wide null feature of (T, M): it reads T's default and ignores writes.
// GUI thread only.

#include <cmath>
#include <type_traits>
#include <utility>

#include "document/features/generic_feature.h"
#include "engine/patch/ParameterMetadata.h"

namespace quillon {

// Exact comparison; a NaN is never equal, not even to itself.
template <class T>
bool SameFeatureValue(const T& a, const T& b) {
  return a == b;
}

// The same, but two NaNs count as equal: for adapters that write back to where a value came from.
template <class T>
bool SameOrBothNaN(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>)
    if (std::isnan(a) && std::isnan(b)) return true;
  return SameFeatureValue(a, b);
}

template <class T, class M>
class variable_base : public generic_feature {
 public:
  using value_type = T;
  using metadata_type = M;

  virtual void SetValue(const T& value, generic_control* source) = 0;
  virtual void SetValueQuiet(const T& value) = 0;
  virtual void SetValueSilently(const T& value) = 0;
  virtual const T& GetValue() const = 0;
  virtual const M& GetMetaData() const = 0;
  // OnValueChanged of every observer except `source` (null: all), in list order.
  void NotifyObservers(generic_control* source) { NotifyOthers(source); }

 protected:
  // Runs after SetValue stored a different value, before the observers are told.
  virtual void OnChanged() {}
};

template <class T, class M>
class variable : public variable_base<T, M> {
 public:
  variable() = default;
  explicit variable(T value) : value_(std::move(value)) {}

  void SetValue(const T& value, generic_control* source) override {
    if (Same(value_, value)) return;
    value_ = value;
    this->OnChanged();
    this->NotifyObservers(source);
  }
  void SetValueQuiet(const T& value) override {
    if (Same(value_, value)) return;
    value_ = value;
    this->NotifyObservers(nullptr);
  }
  void SetValueSilently(const T& value) override { value_ = value; }
  const T& GetValue() const override { return value_; }
  const M& GetMetaData() const override { return metadata_; }

  // Edits the metadata (edit (M&) answers whether it changed); a change updates every observer.
  template <class Edit>
  void EditMetaData(Edit&& edit) {
    if (edit(metadata_)) this->UpdateObservers();
  }

 protected:
  // Whether a write of `b` over `a` is no change.
  virtual bool Same(const T& a, const T& b) const { return SameFeatureValue(a, b); }

 private:
  M metadata_{};
  T value_{};
};

template <class T, class M>
class variable_dummy final : public variable<T, M> {
 public:
  void SetValue(const T&, generic_control*) override {}
  void SetValueQuiet(const T&) override {}
};

// The null feature of (T, M), made on first use and kept until the library unloads.
template <class T, class M>
variable_dummy<T, M>& NullFeature() {
  static variable_dummy<T, M> dummy;
  return dummy;
}

}  // namespace quillon
