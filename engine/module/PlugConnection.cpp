/*
 * Enters each wire in both plugs' connections and in the source's drivenInputs, so that sending
 * MIDI walks plain module and input pairs, not the wires.
 */
#include "engine/module/PlugConnection.h"

#include <algorithm>

#include "engine/module/UPlug.h"
#include "engine/module/ug_base.h"

namespace quillon {

PlugConnection* PlugConnection::Join(UPlug* from, UPlug* to) {
  auto* c = new PlugConnection(from, to);
  from->connections.push_back(c);
  // Detach finds this entry by the same owner and index, so neither may change while the wire
  // exists, or the entry stays behind.
  from->drivenInputs.push_back({to->owner, to->index});
  to->connections.push_back(c);
  return c;
}

void PlugConnection::Detach() {
  from->RemoveConnection(this);
  // Entries for one input are alike, so dropping the first keeps the others' order.
  auto& driven = from->drivenInputs;
  const auto it = std::find_if(driven.begin(), driven.end(), [this](const DrivenInput& d) {
    return d.module == to->owner && d.input == to->index;
  });
  if (it != driven.end()) driven.erase(it);
  to->RemoveConnection(this);
}

void MidiOutputPin::Send(std::int64_t time, const void* bytes, std::int32_t length,
                         const void* bytes2, std::int32_t length2) const {
  // A sender without a plug drops the message.
  if (!plug) return;
  for (const DrivenInput& d : plug->drivenInputs)
    d.module->QueueDataEvent(time, d.input, kDtMidi, bytes, length, bytes2, length2);
}

}  // namespace quillon
