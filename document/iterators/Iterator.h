#pragma once
// The root of the iterator classes, and the iterator over objects of one type. An iterator is a
// short-lived object of its user; its results are undefined once the walked objects change.

namespace quillon {

class Iterator {
 public:
  virtual ~Iterator() = default;
};

template <class T>
class GenericIterator : public Iterator {
 public:
  // Moves to the first object.
  virtual void First() = 0;
  // Moves to the following object; nothing once done.
  virtual void Next() = 0;
  virtual bool IsDone() const = 0;
  // The object at the position; null once done.
  virtual T* Current() const = 0;
};

}  // namespace quillon
