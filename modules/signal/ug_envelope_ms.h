#pragma once
// "Multistage Env": an envelope drawn on the panel. Its segments come from the envelope editor's
// newest published node list (EnvelopeShapes.h): segment i ramps to node i's level at node i's
// rate (level change per second); the node marked sustain holds while the gate is high, the
// first end node is the last segment, which ramps to its own level. Without a sustain node the
// envelope never holds. The output is level x "Overall Level".
//
// The editor tells the module of a new list with GUI notification kNotifyShapeChanged: a held
// sustain then glides to its new level at the node's rate; other edits take effect at the next
// segment. Until a list is published the module holds 0.
//
// Threads: construction, SetupFromDescription and Open on the GUI thread while the graph is
// built; the rest on the audio thread.

#include "engine/module/EnvelopeShapes.h"
#include "modules/signal/ug_envelope_base.h"

namespace quillon {

class ug_envelope_ms : public ug_envelope_base {
 public:
  enum Pin : std::int32_t { kGate, kOverall, kOut, kIgnoreProgramChange };
  static constexpr std::int32_t kNotifyShapeChanged = 7;

  ug_envelope_ms();
  ~ug_envelope_ms() override;
  void OnGuiNotify(std::int32_t code, std::int32_t value) override;
  ug_base* Create() override { return new ug_envelope_ms; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void SetupSegment() override;

  // Takes a use of the newest list (giving back the one held) and finds its sustain and end.
  void LoadShape();
  void OnShapeChanged();

 private:
  const env_node& Node(std::int32_t segment) const;

  ug_env_seg_pointer* shape_ = nullptr;  // the record whose use this module holds
  const env_node* nodes_ = nullptr;
};

}  // namespace quillon
