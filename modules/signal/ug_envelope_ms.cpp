/*
 * Plays a multistage envelope from a shared node list, while the base class supplies the gate and
 * segment functions that run on the audio. LoadShape swaps in the newest list and works out the
 * segment limits. SetupSegment then turns the current node and the state of the pins into a
 * process function and a segment function. Pin changes, and list changes that reach a sounding
 * envelope, end in SetupSegment, so the choice between ramping and holding is made there. nodes_
 * points into the list held through shape_, so the two must change together.
 */
#include "modules/signal/ug_envelope_ms.h"

#include <algorithm>

#include "engine/module/ModuleDescription.h"

namespace quillon {
namespace {

// What the module plays until a list is published: a hold at 0.
constexpr env_node kFlatShape[] = {EnvelopeShapeList::kClosingNode};

}  // namespace

QUILLON_REGISTER_MODULE(ug_envelope_ms, u"Multistage Env", 496, 32829,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

ug_envelope_ms::ug_envelope_ms() { SetSegmentFunction(&ug_envelope_base::HoldStatic); }

ug_envelope_ms::~ug_envelope_ms() { EnvelopeShapeList::Release(shape_); }

void ug_envelope_ms::ListInterface(PinList& pins) {
  pins.AudioIn(u"Gate", &gate_)
      .Default(u"1")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Triggers the Attack phase when greater then 0 V ");
  pins.AudioIn(u"Overall Level", &overallIn_)
      .Default(u"10")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Controls the overall output level.  Handy for adding Velocity sensitivity");
  pins.AudioOut(u"Signal Out", &out_).Default(u"0");
  pins.BoolIn(u"Ignore Program Change", &ignoreProgramChange_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Prevents this control responding to patch changes from 'Patch Select' module");
}

// Each clone holds its own use of the newest list, so clones need not run after the first.
std::int32_t ug_envelope_ms::Open() {
  ug_envelope_base::Open();  // idle, holding 0
  increment_ = 0.0f;
  currentSegment_ = -1;
  LoadShape();
  currentSegment_ = static_cast<std::int16_t>(endSegment_ + 1);  // at rest past the last segment
  return 0;
}

void ug_envelope_ms::LoadShape() {
  auto* shapes = Link<EnvelopeShapeList>();
  // The newest list is acquired before the held one is released, so a list that is both keeps at
  // least one use throughout.
  ug_env_seg_pointer* newest = shapes ? shapes->Acquire() : nullptr;
  EnvelopeShapeList::Release(shape_);
  shape_ = newest;
  nodes_ = newest ? newest->nodes.data() : kFlatShape;
  const std::size_t count = newest ? newest->nodes.size() : std::size(kFlatShape);
  std::int16_t sustain = -1;
  std::int16_t i = 0;
  // Stops at the first end node or at the last node, whichever comes first. With the types plain,
  // sustain, plain, end it leaves i at 3 and sustain at 1, so endSegment_ is 3 and segmentCount_
  // is 4. Of several sustain nodes the last one before the end wins.
  for (; static_cast<std::size_t>(i) + 1 < count && nodes_[i].type != kEnvNodeEnd; ++i)
    if (nodes_[i].type == kEnvNodeSustain) sustain = i;
  endSegment_ = i;
  segmentCount_ = static_cast<std::int16_t>(i + 1);
  sustainSegment_ = sustain < 0 ? endSegment_ : sustain;
}

const env_node& ug_envelope_ms::Node(std::int32_t segment) const {
  // The clamp makes the rest position endSegment_ + 1 read the last node, and -1 the first.
  return nodes_[std::clamp<std::int32_t>(segment, 0, endSegment_)];
}

void ug_envelope_ms::SetupSegment() {
  if (Streams(GatePlug()))
    SetProcessFunction(&ug_envelope_base::ProcessStreamingGate);
  else
    SetProcessFunction(&ug_envelope_base::ProcessStaticGate);
  const bool overallStreams = Streams(OverallPlug());
  // A nonzero increment_ marks a moving segment.
  if (increment_ != 0.0f) {
    const env_node& node = Node(currentSegment_);
    target_ = node.level;
    // Node rates are per second and the ramp steps per sample: a rate of 441 at 44100 Hz gives
    // 0.01.
    PrepareRampAt(static_cast<float>(static_cast<long double>(node.rate) / SampleRate()));
    if (overallStreams)
      SetSegmentFunction(&ug_envelope_base::RampStreamingOverall);
    else
      SetSegmentFunction(&ug_envelope_base::RampStatic);
    AnnounceOutput(false);
    return;
  }
  // A streaming level still moves the output while the envelope holds, so the output cannot be
  // announced static.
  if (overallStreams) {
    SetSegmentFunction(&ug_envelope_base::HoldStreamingOverall);
    AnnounceOutput(false);
    return;
  }
  SetSegmentFunction(&ug_envelope_base::HoldStatic);
  overall_ = OverallPlug()->GetValue();  // the level holds: the target is not read again
  ResetStaticCountdown();
  AnnounceOutput(true);
}

void ug_envelope_ms::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  if (plug == GatePlug()) {
    if (state == kStateStreaming) {
      SetProcessFunction(&ug_envelope_base::ProcessStreamingGate);
    } else {
      SetProcessFunction(&ug_envelope_base::ProcessStaticGate);
      OnGateChange(plug->GetValue());
    }
  }
  SetupSegment();
}

void ug_envelope_ms::OnGuiNotify(std::int32_t code, std::int32_t value) {
  if (code == kNotifyShapeChanged)
    OnShapeChanged();
  else
    ug_envelope_base::OnGuiNotify(code, value);
}

void ug_envelope_ms::OnShapeChanged() {
  LoadShape();
  // A shorter list can leave the index past its end: segment 5 with a new end of 3 becomes 3.
  if (currentSegment_ > endSegment_) currentSegment_ = endSegment_;
  if (currentSegment_ == sustainSegment_ && target_ != Node(sustainSegment_).level) {
    increment_ = 1.0f;  // moving: glide to the new sustain level
    if (Streams(GatePlug()))
      SetProcessFunction(&ug_envelope_base::ProcessStreamingGate);
    else
      SetProcessFunction(&ug_envelope_base::ProcessStaticGate);
  }
  // An envelope resting on the last segment at level 0 is not set up again by a new list.
  if (currentSegment_ < endSegment_ || (currentSegment_ == endSegment_ && level_ != 0.0f))
    SetupSegment();
}

}  // namespace quillon
