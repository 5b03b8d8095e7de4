#pragma once
// The plugs a start plug reaches through its wires, depth first, crossing structure boundaries:
// a boundary plug (IPlugIO) is never yielded; the walk passes through it to its partner and on
// through the partner's wires, and a boundary plug without a partner leads nowhere. A plug wired
// twice to the start is yielded twice; a wire without another end is skipped.
//
// The walk keeps its own stack on the heap, and each plug's wires are walked at most once per
// walk, so chains of structures of any depth, and damaged projects whose boundary pairs lead in a
// circle, end. GUI thread only.

#include <unordered_set>
#include <vector>

#include "document/plugs/IPlug.h"

namespace quillon {

class it_plug_destinations final {
 public:
  explicit it_plug_destinations(IPlug* start);

  void First();
  void Next();
  bool IsDone() const { return stack_.empty(); }
  // The plug reached; null once done.
  IPlug* Current() const { return IsDone() ? nullptr : stack_.back().destination; }

 private:
  struct WorkItem {
    IPlug* plug;  // whose wires are walked
    LineList::const_iterator position;
    IPlug* destination;  // the other end of the wire at the position, null for none
  };

  void Push(IPlug* plug);
  void Advance(WorkItem& item);
  void TakeOtherEnd(WorkItem& item);
  // Moves on until the top item's destination is a plug to yield or the stack is empty.
  void Normalise();

  IPlug* start_;
  std::vector<WorkItem> stack_;
  std::unordered_set<const IPlug*> walked_;
};

}  // namespace quillon
