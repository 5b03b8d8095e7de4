/*
 * Follows wires with a stack of partly walked plugs, whose top item holds the plug to answer.
 * First and Next make one raw step, then Normalise goes on until the top may be yielded or nothing
 * is left.
 */
#include "document/iterators/it_plug_destinations.h"

namespace quillon {

it_plug_destinations::it_plug_destinations(IPlug* start) : start_(start) {}

void it_plug_destinations::First() {
  stack_.clear();
  walked_.clear();
  if (!start_) return;
  Push(start_);
  Normalise();
}

void it_plug_destinations::Next() {
  if (IsDone()) return;
  Advance(stack_.back());
  Normalise();
}

void it_plug_destinations::Push(IPlug* plug) {
  walked_.insert(plug);
  stack_.push_back({plug, plug->GetLines().begin(), nullptr});
  TakeOtherEnd(stack_.back());
}

void it_plug_destinations::Advance(WorkItem& item) {
  ++item.position;
  TakeOtherEnd(item);
}

void it_plug_destinations::TakeOtherEnd(WorkItem& item) {
  item.destination = nullptr;
  if (item.position == item.plug->GetLines().end()) return;
  const ILine* line = *item.position;
  if (!line) return;
  IPlug* from = line->GetFrom();
  // Works from either end of the wire: the end that is not this plug is the destination.
  item.destination = from == item.plug ? line->GetTo() : from;
}

void it_plug_destinations::Normalise() {
  while (!stack_.empty()) {
    WorkItem& top = stack_.back();
    if (top.position == top.plug->GetLines().end()) {
      stack_.pop_back();
      // The item below still stands on the wire that led into the finished partner.
      if (!stack_.empty()) Advance(stack_.back());
      continue;
    }
    const auto* boundary = dynamic_cast<const IPlugIO*>(top.destination);
    if (top.destination && !boundary) return;
    IPlug* partner = boundary ? boundary->GetPartner() : nullptr;
    if (partner && !walked_.contains(partner))
      Push(partner);
    else
      Advance(top);
  }
}

}  // namespace quillon
