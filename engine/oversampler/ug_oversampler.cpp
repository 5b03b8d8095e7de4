/*
 * Runs a structure at a multiple or a fraction of the outer sample rate and moves signals, events
 * and clocks between the two. Setup or SetupClone takes over the structure and its two boundary
 * modules; for a newly set up one, BuildSubPatch then rewires the inside to their pins. Process
 * takes the events due in the run and drives the inner engine, with the boundary modules
 * resampling as part of the inner run going up and around it going down. The factor, the offset
 * and the in module's phase tie the two clocks together.
 */
#include "engine/oversampler/ug_oversampler.h"

#include <algorithm>
#include <cstdlib>

#include "engine/container/ug_container.h"
#include "engine/module/PlugConnection.h"
#include "engine/oversampler/ug_oversampler_io.h"
#include "engine/patch/DspPatchManagerProxy.h"
#include "engine/voices/CloneMap.h"

namespace quillon {
namespace {

// Returns a copy because BuildSubPatch deletes the input's connections before it walks the list.
std::vector<UPlug*> SourcesOf(const UPlug& input) {
  std::vector<UPlug*> sources;
  for (const PlugConnection* c : input.connections)
    if (c->to == &input) sources.push_back(c->from);
  return sources;
}

std::vector<UPlug*> DestinationsOf(const UPlug& output) {
  std::vector<UPlug*> destinations;
  for (const PlugConnection* c : output.connections)
    if (c->from == &output) destinations.push_back(c->to);
  return destinations;
}

}  // namespace

ug_oversampler::ug_oversampler() = default;

// The inner engine goes first (a member), taking the structure and its modules with it.
ug_oversampler::~ug_oversampler() = default;

void ug_oversampler::Setup(ug_container* structure, std::int32_t rate, std::int32_t filter) {
  // Bounded: a damaged project could ask for any multiple.
  factor_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::llabs(rate), 1, kMaxFactor));
  up_ = rate >= 0;
  // FIR settings double, capped at kMaxFilter: with factor 4, 64 becomes 128 and 200 becomes
  // min(200, 128) x 2 = 256, while 8 stays 8.
  if (factor_ > 3 && filter > 10) filter = std::min(filter, kMaxFilter / 2) * 2;
  filter_ = std::clamp(filter, 1, kMaxFilter);
  // Must come before AdoptStructure, which gives the structure master_ as its engine; the
  // oversampler itself belongs to the engine the structure still has here.
  SetAudioMaster(structure->AudioMaster());
  auto* outer = dynamic_cast<ug_container*>(Parent());
  AdoptStructure(structure, outer ? outer->Registry() : nullptr);

  auto out = std::make_unique<ug_oversampler_out>();
  auto in = std::make_unique<ug_oversampler_in>();
  out_ = out.get();
  in_ = in.get();
  for (ug_oversampler_io* io :
       {static_cast<ug_oversampler_io*>(out_), static_cast<ug_oversampler_io*>(in_)}) {
    io->Configure(this, factor_, filter_, up_);
    io->SetAudioMaster(&master_);
  }
  inner_->AdoptModule(std::move(out));
  inner_->AdoptModule(std::move(in));

  // Copied in order, so that outer pin i, structure pin i and boundary_[i] belong together.
  for (const auto& plug : inner_->Plugs()) AddPlug(std::make_unique<UPlug>(this, *plug));
  boundary_.assign(Plugs().size(), nullptr);
  AllocateBuffers();
}

void ug_oversampler::AdoptStructure(ug_container* structure, IModuleTypes* registry) {
  inner_ = structure;
  master_.AdoptTopContainer(std::unique_ptr<ug_base>(structure));
  if (registry) inner_->UseModuleRegistry(registry);
  inner_->SetAudioMaster(&master_);
  inner_->SetParameterOwner(inner_);
}

std::unique_ptr<ug_base> ug_oversampler::Clone(CloneMap&) {
  auto clone = std::make_unique<ug_oversampler>();
  CopyTo(*clone);
  // The structure's inside is wired only to itself: its own map keeps it apart from the voice's.
  CloneMap inside;
  std::unique_ptr<ug_base> structure = inner_->CloneInto(nullptr, inside);
  auto* cloned = dynamic_cast<ug_container*>(structure.get());
  if (!cloned) return nullptr;
  // SetupClone passes the pointer to the clone's engine, which owns it from then on; keeping it
  // here as well would free it twice.
  structure.release();
  clone->SetupClone(*this, cloned);
  return clone;
}

void ug_oversampler::SetupClone(const ug_oversampler& prototype, ug_container* structure) {
  factor_ = prototype.factor_;
  up_ = prototype.up_;
  filter_ = prototype.filter_;
  AdoptStructure(structure, prototype.inner_->Registry());
  for (const auto& m : inner_->GetVoice(0).modules) {
    if (auto* in = dynamic_cast<ug_oversampler_in*>(m.get())) in_ = in;
    if (auto* out = dynamic_cast<ug_oversampler_out*>(m.get())) out_ = out;
  }
  for (ug_oversampler_io* io :
       {static_cast<ug_oversampler_io*>(out_), static_cast<ug_oversampler_io*>(in_)}) {
    io->Configure(this, factor_, filter_, up_);
    io->SetAudioMaster(&master_);
  }
  boundary_.assign(Plugs().size(), nullptr);
  for (std::size_t i = 0; i < prototype.boundary_.size() && i < boundary_.size(); ++i) {
    const UPlug* pin = prototype.boundary_[i];
    if (!pin) continue;
    // The prototype's pin tells which module it sits on and at which index; the clone's
    // counterpart has the same index there.
    ug_oversampler_io* io = pin->owner == prototype.in_ ? static_cast<ug_oversampler_io*>(in_)
                                                        : static_cast<ug_oversampler_io*>(out_);
    boundary_[i] = io->PairBoundaryPin(pin->index, Plug(static_cast<std::int32_t>(i)));
  }
  if (dynamic_cast<DspPatchManagerProxy*>(prototype.inner_->GetPatchManager()))
    EnsurePatchManager();
}

bool ug_oversampler::HasPolyphonicInput() {
  return std::any_of(Plugs().begin(), Plugs().end(), [](const auto& p) {
    return p->IsInput() && (p->flags & PlugFlag::polyphonic);
  });
}

void ug_oversampler::EnsurePatchManager() {
  if (!inner_->HasPatchManager())
    inner_->SetPatchManager(std::make_unique<DspPatchManagerProxy>(0, this));
}

void ug_oversampler::BuildSubPatch() {
  for (const auto& plug : inner_->Plugs()) {
    UPlug* io = plug->partner;
    UPlug* outer = Plug(plug->index);
    // Skipped pins keep a null boundary_ entry, and TakeEvent drops the values, MIDI and stream
    // states that reach them.
    if (!io || !outer) continue;
    UPlug* pin = plug->IsOutput() ? out_->AddBoundaryPin(outer) : in_->AddBoundaryPin(outer);
    boundary_[static_cast<std::size_t>(plug->index)] = pin;
    if (plug->IsOutput()) {
      const std::vector<UPlug*> sources = SourcesOf(*io);
      io->DeleteConnections();
      for (UPlug* source : sources) out_->Connect(source, pin);
      if (sources.empty()) pin->SetDefault("");
    } else {
      const std::vector<UPlug*> destinations = DestinationsOf(*io);
      io->DeleteConnections();
      for (UPlug* destination : destinations) destination->owner->Connect(pin, destination);
    }
    // The IO module is out of the signal path now.
    plug->partner = nullptr;
    io->partner = nullptr;
  }
  inner_->BuildAndSort();
}

UPlug* ug_oversampler::BoundaryPin(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= boundary_.size()) return nullptr;
  return boundary_[static_cast<std::size_t>(index)];
}

std::int32_t ug_oversampler::Open() {
  master_.Reset();
  offset_ = 0;
  inner_->SetAudioMaster(&master_);
  inner_->Open();
  return ug_base::Open();
}

void ug_oversampler::Close() {
  inner_->Close();
  ug_base::Close();
}

// The inner clock advances with Process, so after a pause the old offset no longer fits. The base
// call goes first because the new offset is computed from the clock it leaves.
void ug_oversampler::Resume() {
  ug_base::Resume();
  RecomputeOffset();
}

void ug_oversampler::Wake() {
  ug_base::Wake();
  RecomputeOffset();
}

void ug_oversampler::AssignVoice(std::int32_t voiceId) {
  ug_base::AssignVoice(voiceId);
  inner_->AssignVoice(voiceId);
}

void ug_oversampler::CountEventDemand(EventDemand& demand) const {
  ug_base::CountEventDemand(demand);
  inner_->CountEventDemand(demand);
}

namespace {
// a / n rounded down, also below 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t n) {
  // For -7 / 4 this gives -((7 + 3) / 4) = -2, where plain division would give -1.
  return a >= 0 ? a / n : -((-a + n - 1) / n);
}
}  // namespace

// Going down, the offset holds N x inner clock - (outer clock + samples before the next inner one).
void ug_oversampler::RecomputeOffset() {
  // Going up with N = 4, inner clock 400 and outer clock 150 give -200, so outer 150 maps to 400
  // again. Going down with inner clock 10, outer clock 100 and phase 2, the offset is 40 - 100 - 2
  // = -62, and inner 10 falls on outer 102.
  offset_ = up_ ? master_.SampleClock() - factor_ * Clock()
                : factor_ * master_.SampleClock() - Clock() - in_->Phase();
}

std::int64_t ug_oversampler::InnerTime(std::int64_t outerTime) const {
  if (up_) return factor_ * outerTime + offset_;
  // Negating twice turns the floor into a ceiling: with N = 4 and offset -62, outer 102 gives 10
  // and outer 103 gives 11.
  return -FloorDiv(-(outerTime + offset_), factor_);
}

std::int64_t ug_oversampler::OuterTime(std::int64_t innerTime) const {
  if (!up_) return factor_ * innerTime - offset_;
  // Rounds down, so the N inner samples of an outer sample all map to it: with N = 4 and offset
  // -200, inner 400 to 403 give 150.
  return FloorDiv(innerTime - offset_, factor_);
}

void ug_oversampler::Process(std::int32_t offset, std::int32_t count) {
  const std::int64_t end = Clock() + count;
  // Events due before the end go to the in module ahead of the inner run, which has to find them
  // waiting; later ones stay in the list.
  while (TimedEvent* e = EarliestEvent()) {
    if (e->time >= end) break;
    UnlinkEvent(e);
    TakeEvent(e);
  }
  in_->BeginOuterRun(offset);
  out_->BeginOuterRun(offset);
  if (up_) {
    master_.Run(count * factor_);
  } else {
    // Read before the run moves the inner clock on: Interpolate needs the place where this run's
    // samples start.
    const std::int32_t innerOffset = master_.BlockPosition();
    master_.Run(in_->Decimate(offset, count));
    out_->Interpolate(offset, count, innerOffset);
  }
  // Set last, as TakeEvent and ForwardEventOut use Clock() as the start of the current run.
  SetClock(end);
}

void ug_oversampler::TakeEvent(TimedEvent* e) {
  switch (e->type) {
    case UET_EVENT_SETPIN:
    case UET_EVENT_STREAMING_START:
    case UET_EVENT_STREAMING_STOP:
    case UET_EVENT_MIDI:
      if (UPlug* pin = BoundaryPin(e->parm1)) {
        // A late event counts as due at the start of this run, which keeps its inner time from
        // falling before the inner clock.
        e->time = InnerTime(std::max(e->time, Clock()));
        e->parm1 = pin->index;
        // The event now belongs to the in module, so it must not reach the Release below.
        in_->AddEvent(e);
        return;
      }
      break;
    case UET_UI_NOTIFY:
      OnGuiNotify(e->parm1, e->parm2);
      break;
    case kEventTimedCall:
      // Due in this run: run now rather than lose it.
      RunTimedCall(*e);
      break;
    case kEventOpen:
      MarkOutputsStreaming(e->time);
      break;
    default:
      break;
  }
  EventPool::Release(e);
}

void ug_oversampler::MarkOutputsStreaming(std::int64_t time) {
  for (const auto& plug : Plugs())
    if (plug->IsOutput() && plug->datatype == kDtAudio) plug->TransmitState(time, kStateStreaming);
}

void ug_oversampler::ForwardEventOut(UPlug* outer, const TimedEvent& event) {
  const std::int64_t time = std::max(OuterTime(event.time), Clock());
  switch (event.type) {
    case UET_EVENT_SETPIN:
    case UET_EVENT_MIDI:
      outer->SendData(time, event.parm2, event.PayloadBytes());
      break;
    case UET_EVENT_STREAMING_START:
      outer->TransmitState(time, kStateStreaming);
      break;
    default:
      outer->TransmitState(time, kStateOneOff);
      break;
  }
}

void ug_oversampler::TransmitStateOut(std::int64_t innerTime, UPlug* outer, std::int32_t state) {
  outer->TransmitState(std::max(OuterTime(innerTime), Clock()), state);
}

}  // namespace quillon
