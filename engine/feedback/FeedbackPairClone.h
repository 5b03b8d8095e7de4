#pragma once
// Cloning a side of a feedback pair for a voice or a cloned structure: the clone is linked to the
// clone of the other side when the map has one, or to the other side itself when that side is
// shared by every voice (then the shared side points at the latest such clone). Graph build only.

#include "engine/voices/CloneMap.h"

namespace quillon {

template <typename Sink, typename Out>
void LinkCloneOfPair(ug_base* clone, ug_base* partner, const CloneMap& map) {
  if (!clone || !partner) return;
  ug_base* other = map.Lookup(partner);
  if (auto* sink = dynamic_cast<Sink*>(clone)) {
    if (auto* out = dynamic_cast<Out*>(other)) Sink::Link(*sink, *out);
  } else if (auto* out = dynamic_cast<Out*>(clone)) {
    if (auto* otherSink = dynamic_cast<Sink*>(other)) Sink::Link(*otherSink, *out);
  }
}

}  // namespace quillon
