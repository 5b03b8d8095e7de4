#pragma once
// Shared images by reference count: a CountedRef adds one to its object's count while it holds
// it, and the holder that takes the count from 1 to 0 deletes the object. T provides AddRef() and
// Release() (answering true when that was the last reference). Any GUI thread, when T counts
// atomically; one CountedRef itself is used by one thread at a time.

#include <utility>

namespace quillon::skins {

template <typename T>
class CountedRef {
 public:
  CountedRef() = default;
  explicit CountedRef(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  CountedRef(const CountedRef& other) : CountedRef(other.object_) {}
  CountedRef(CountedRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  CountedRef& operator=(CountedRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~CountedRef() { Reset(); }

  void Reset() {
    if (T* object = std::exchange(object_, nullptr); object && object->Release()) delete object;
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace quillon::skins
