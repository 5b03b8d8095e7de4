#pragma once
// Feedback-delay sides with their plugs, as the graph build makes them.

#include <memory>

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/ug_base.h"

namespace quillon::test {

// The module with its audio master and its plugs from its pin list, buffers allocated.
template <typename M>
std::unique_ptr<M> WithPlugs(std::unique_ptr<M> m, IQnAudioMaster& engine) {
  m->SetAudioMaster(&engine);
  PinList pins;
  m->ListInterface(pins);
  for (const PinDescription& d : pins.Pins()) m->AddPlug(std::make_unique<UPlug>(m.get(), d));
  m->AllocateAllPlugBuffers();
  return m;
}

}  // namespace quillon::test
