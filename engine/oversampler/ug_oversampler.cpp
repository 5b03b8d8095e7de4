#include "engine/oversampler/ug_oversampler.h"

#include <algorithm>
#include <cstdlib>

#include "engine/container/ug_container.h"
#include "engine/module/PlugConnection.h"
#include "engine/oversampler/ug_oversampler_io.h"
#include "engine/patch/DspPatchManagerProxy.h"

namespace quillon {
namespace {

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

ug_oversampler::ug_oversampler() { AddFlags(DspFlag::polyStop); }

// The inner engine goes first (a member), taking the structure and its modules with it.
ug_oversampler::~ug_oversampler() = default;

void ug_oversampler::Setup(ug_container* structure, std::int32_t rate, std::int32_t filter) {
  // Bounded: a damaged project could ask for any multiple.
  factor_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::llabs(rate), 1, kMaxFactor));
  if (factor_ > 3 && filter > 10) filter = std::min(filter, kMaxFilter / 2) * 2;
  filter_ = std::clamp(filter, 1, kMaxFilter);
  SetAudioMaster(structure->AudioMaster());
  inner_ = structure;
  master_.AdoptTopContainer(std::unique_ptr<ug_base>(structure));
  if (auto* outer = dynamic_cast<ug_container*>(Parent()))
    inner_->UseModuleRegistry(outer->Registry());

  auto out = std::make_unique<ug_oversampler_out>();
  auto in = std::make_unique<ug_oversampler_in>();
  out_ = out.get();
  in_ = in.get();
  for (ug_oversampler_io* io :
       {static_cast<ug_oversampler_io*>(out_), static_cast<ug_oversampler_io*>(in_)}) {
    io->Configure(this, factor_, filter_);
    io->SetAudioMaster(&master_);
  }
  inner_->AdoptModule(std::move(out));
  inner_->AdoptModule(std::move(in));

  for (const auto& plug : inner_->Plugs()) AddPlug(std::make_unique<UPlug>(this, *plug));
  boundary_.assign(Plugs().size(), nullptr);
  AllocateBuffers();
  inner_->SetAudioMaster(&master_);
  inner_->SetParameterOwner(inner_);
}

void ug_oversampler::EnsurePatchManager() {
  if (!inner_->HasPatchManager())
    inner_->SetPatchManager(std::make_unique<DspPatchManagerProxy>(0, this));
}

void ug_oversampler::BuildSubPatch() {
  for (const auto& plug : inner_->Plugs()) {
    UPlug* io = plug->partner;
    UPlug* outer = Plug(plug->index);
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

std::int64_t ug_oversampler::OuterTime(std::int64_t innerTime) const {
  const std::int64_t t = innerTime - offset_;
  // Rounded down, also before the offset.
  return t >= 0 ? t / factor_ : -((-t + factor_ - 1) / factor_);
}

void ug_oversampler::Process(std::int32_t offset, std::int32_t count) {
  const std::int64_t end = Clock() + count;
  while (TimedEvent* e = EarliestEvent()) {
    if (e->time >= end) break;
    UnlinkEvent(e);
    TakeEvent(e);
  }
  in_->BeginOuterRun(offset);
  out_->BeginOuterRun(offset);
  master_.Run(count * factor_);
  SetClock(end);
}

void ug_oversampler::TakeEvent(TimedEvent* e) {
  switch (e->type) {
    case UET_EVENT_SETPIN:
    case UET_EVENT_STREAMING_START:
    case UET_EVENT_STREAMING_STOP:
    case UET_EVENT_MIDI:
      if (UPlug* pin = BoundaryPin(e->parm1)) {
        e->time = InnerTime(std::max(e->time, Clock()));
        e->parm1 = pin->index;
        in_->AddEvent(e);
        return;
      }
      break;
    case UET_UI_NOTIFY:
      OnGuiNotify(e->parm1, e->parm2);
      break;
    case kEventTimedCall:
      // Due in this run: run now rather than lose it.
      if (e->call) e->call(this);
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
