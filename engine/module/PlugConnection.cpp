#include "engine/module/PlugConnection.h"

#include <algorithm>

#include "engine/module/UPlug.h"
#include "engine/module/ug_base.h"

namespace quillon {

PlugConnection* PlugConnection::Join(UPlug* from, UPlug* to) {
  auto* c = new PlugConnection(from, to);
  from->connections.push_back(c);
  to->connections.push_back(c);
  return c;
}

void PlugConnection::Detach() {
  from->RemoveConnection(this);
  to->RemoveConnection(this);
}

void MidiOutputPin::Send(std::int64_t time, const void* bytes, std::int32_t length,
                         const void* bytes2, std::int32_t length2) const {
  if (!plug) return;
  for (const PlugConnection* c : plug->connections)
    c->to->owner->QueueDataEvent(time, c->to->index, kDtMidi, bytes, length, bytes2, length2);
}

}  // namespace quillon
