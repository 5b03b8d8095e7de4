#pragma once
// The child iterators of visual objects: heap objects the caller owns (unique_ptr). A list
// iterator walks a list that its object owns (the list, not the children); positions survive
// RemoveCurrent, which steps to the next child. GUI thread.

#include <list>

#include "document/iterators/Iterator.h"

namespace quillon {

class CVisualOb;

class it_visual_ob : public GenericIterator<CVisualOb> {
 public:
  // Removes the current object, steps to the next one and answers the removed one.
  virtual CVisualOb* RemoveCurrent() = 0;
  // Positions on the object; answers whether it is there.
  virtual bool Find(CVisualOb* object) = 0;
  virtual void AddHead(CVisualOb* object) = 0;
  virtual void AddTail(CVisualOb* object) = 0;
  // Before the current object (at the head when done).
  virtual void InsertBefore(CVisualOb* object) = 0;
  // After the current object (at the tail when done).
  virtual void InsertAfter(CVisualOb* object) = 0;
  virtual void Last() = 0;
  virtual void Prev() = 0;
};

class it_visual_ob_list final : public it_visual_ob {
 public:
  explicit it_visual_ob_list(std::list<CVisualOb*>& list) : list_(list), pos_(list.begin()) {}
  void First() override { pos_ = list_.begin(); }
  void Next() override;
  bool IsDone() const override { return pos_ == list_.end(); }
  CVisualOb* Current() const override { return IsDone() ? nullptr : *pos_; }
  CVisualOb* RemoveCurrent() override;
  bool Find(CVisualOb* object) override;
  void AddHead(CVisualOb* object) override { list_.push_front(object); }
  void AddTail(CVisualOb* object) override { list_.push_back(object); }
  void InsertBefore(CVisualOb* object) override;
  void InsertAfter(CVisualOb* object) override;
  void Last() override;
  void Prev() override;

 private:
  std::list<CVisualOb*>& list_;
  std::list<CVisualOb*>::iterator pos_;
};

// One pointer slot.
class it_visual_ob_single final : public it_visual_ob {
 public:
  explicit it_visual_ob_single(CVisualOb*& slot) : slot_(slot) {}
  void First() override { done_ = false; }
  void Next() override { done_ = true; }
  bool IsDone() const override { return done_ || !slot_; }
  CVisualOb* Current() const override { return IsDone() ? nullptr : slot_; }
  CVisualOb* RemoveCurrent() override;
  bool Find(CVisualOb* object) override {
    done_ = !(slot_ && slot_ == object);
    return !done_;
  }
  void AddHead(CVisualOb* object) override { slot_ = object; }
  void AddTail(CVisualOb* object) override { slot_ = object; }
  void InsertBefore(CVisualOb*) override {}
  void InsertAfter(CVisualOb*) override {}
  void Last() override { done_ = false; }
  void Prev() override { done_ = true; }

 private:
  CVisualOb*& slot_;
  bool done_ = false;
};

// Always done; ignores insertions. What an object without children answers.
class it_visual_ob_list_empty final : public it_visual_ob {
 public:
  void First() override {}
  void Next() override {}
  bool IsDone() const override { return true; }
  CVisualOb* Current() const override { return nullptr; }
  CVisualOb* RemoveCurrent() override { return nullptr; }
  bool Find(CVisualOb*) override { return false; }
  void AddHead(CVisualOb*) override {}
  void AddTail(CVisualOb*) override {}
  void InsertBefore(CVisualOb*) override {}
  void InsertAfter(CVisualOb*) override {}
  void Last() override {}
  void Prev() override {}
};

}  // namespace quillon
