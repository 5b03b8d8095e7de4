#pragma once
// Module types of an older generation, kept so that projects holding them still load: "Switch_obs",
// "Switch2_obs" and "Button" keep their old pin layouts (wires and stored values read as
// before) but do nothing: outputs stay silent, inputs are ignored. Every Open tells the user,
// through the application, that the project contains an obsolete module that will be disabled.
//
// Threads: construction and Open on the GUI thread while the graph is built (the message goes
// through the DSP-to-GUI queue); nothing on the audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

// The old pins hold their values in storage of their own, never read.
class ug_obsolete : public ug_base {
 public:
  std::int32_t Open() override;
};

class ug_obs_USwitch_v1 : public ug_obsolete {
 public:
  ug_base* Create() override { return new ug_obs_USwitch_v1; }
  void ListInterface(PinList& pins) override;
};

class ug_obs_USwitch2_v1 : public ug_obsolete {
 public:
  ug_base* Create() override { return new ug_obs_USwitch2_v1; }
  void ListInterface(PinList& pins) override;
};

class ug_obs_UPushButton : public ug_obsolete {
 public:
  ug_base* Create() override { return new ug_obs_UPushButton; }
  void ListInterface(PinList& pins) override;
};

}  // namespace quillon
