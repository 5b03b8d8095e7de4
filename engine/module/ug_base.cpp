/*
 * Runs a module between time-stamped events, turns those events into pin values and state
 * callbacks, and takes the module off the run list when it has nothing to do. Values arrive
 * through QueueDataEvent and wait in the event queue or, when the module is suspended or the pool
 * is full, on the pin itself; ApplyPinValue stores them. Sleeping ends when new work arrives,
 * whereas Resume ends a suspension. While the graph is built, buffers have to exist before Connect
 * copies through them, and wires before Open publishes the sample pointers.
 */
#include "engine/module/ug_base.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/module/IDspStructure.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/module/MpBlob.h"
#include "engine/module/USampBlock.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/module/PinDescription.h"
#include "platform/dsp/AudioPath.h"

namespace quillon {

ug_base::ug_base() : cloneRoot_(this) {}

ug_base::~ug_base() {
  MarkFilledTablesReady();  // never leave other users waiting
  if (IsInRunList() && AudioMaster()) AudioMaster()->SuspendModule(this);
  plugs_.clear();  // each plug drops its wires first, then what it owns
}

void ug_base::OnMessage(std::int32_t id, my_input_stream& stream) {
  // A suspended module is not woken here; Resume decides that later.
  if (IsSleeping() && !IsSuspended()) Wake();
  HandleGuiMessage(id, stream);
}

void ug_base::QueueWaitingPinEvents() {
  if (pinEventsWaiting_ && !IsSuspended()) QueuePendingPinEvents();
}

// Splits the samples at each event. With the clock at 1000, 64 samples to do and an event at 1010,
// it renders 10 samples, sets the clock to 1010, handles the event and renders the other 54 from
// offset + 10. The process function is read anew for each run, so a handler may change it.
QUILLON_AUDIO_PATH void ug_base::ProcessAtEvents(std::int32_t offset, std::int32_t count) {
  QueueWaitingPinEvents();
  const std::int64_t end = Clock() + count;
  while (TimedEvent* next = EarliestEvent()) {
    const std::int64_t now = Clock();
    const auto n = static_cast<std::int32_t>(next->time < end ? next->time - now : end - now);
    if (n > 0) {
      (this->*processFunction_)(offset, n);
      SetClock(now + n);
      // An event dated exactly at the end belongs to the first sample of the next call and stays
      // queued.
      if (Clock() == end) return;
      offset += n;
    }
    // An event dated before the clock (a poster's mistake) is taken as due now, never left behind.
    for (TimedEvent* e = EarliestEvent(); e && e->time <= Clock(); e = LaterEvent(e))
      if (e->type == UET_EVENT_SETPIN) ApplyPinValueEvent(*e);
    // The loop above has stored the values of the due pin events, so a handler also sees those of
    // events queued behind its own. Each event is unlinked before it is handled because its
    // handler may queue others.
    while (TimedEvent* e = EarliestEvent()) {
      if (e->time > Clock()) break;
      UnlinkEvent(e);
      HandleEvent(e);
      EventPool::Release(e);
    }
  }
  const auto rest = static_cast<std::int32_t>(end - Clock());
  if (rest > 0) (this->*processFunction_)(offset, rest);
  SetClock(end);
}

void ug_base::OnGuiNotify(std::int32_t code, std::int32_t value) {
  if (code == kNotifyResendOutputs) ResendChangedOutputs();
}

void ug_base::SetPinState(const TimedEvent& event, std::int32_t state, std::int32_t after) {
  UPlug* plug = Plug(event.parm1);
  if (!plug) return;
  // The callback finds the new state on the plug; a one-off falls back to static as soon as it
  // returns.
  plug->streamState = state;
  OnPlugStateChange(event.time, plug, state);
  plug->streamState = after;
}

void ug_base::HandleEvent(TimedEvent* event) {
  switch (event->type) {
    case UET_SUSPEND:
      if (parent_) parent_->SuspendVoice(event->time, event->parm3);
      break;
    case UET_DEACTIVATE_VOICE:
      if (parent_) parent_->DeactivateVoice(event->time, event->parm3);
      break;
    case UET_UI_NOTIFY:
      OnGuiNotify(event->parm1, event->parm2);
      break;
    case kEventTimedCall:
      RunTimedCall(*event);
      break;
    // ProcessAtEvents has already stored the value; what remains is to report a change at one
    // sample.
    case UET_EVENT_SETPIN:
      SetPinState(*event, kStateOneOff, kStateStatic);
      break;
    case UET_EVENT_STREAMING_START:
      SetPinState(*event, kStateStreaming, kStateStreaming);
      break;
    case UET_EVENT_STREAMING_STOP:
      SetPinState(*event, kStateOneOff, kStateStatic);
      break;
    default:
      break;  // others belong to module families
  }
}

void ug_base::Suspend(std::int64_t time) {
  if (Flags() & DspFlag::neverSuspend) return;
  AudioMaster()->SuspendModule(this);
  AddFlags(DspFlag::suspended);
}

void ug_base::Resume() {
  if (!IsSuspended()) return;
  ClearFlags(DspFlag::suspended);
  // A sleeping module stays asleep unless it has events; one that was running goes back on the run
  // list.
  if (IsSleeping()) {
    if (HasEvents()) Wake();
  } else {
    AudioMaster()->ActivateModule(this);
  }
  // An unfinished constant block starts over, so that the whole buffer is written again.
  if (staticCountdown_ > 0) ResetStaticCountdown();
  // Only a plug that kept an event sets the flag, so without it there is no plug to look at.
  if (pinEventsWaiting_) QueuePendingPinEvents();
}

void ug_base::QueuePendingPinEvents() {
  pinEventsWaiting_ = false;
  // Keeping dropped the pin's queued events, so one queued since is newer: it stands.
  const auto queuedFor = [this](std::int32_t pin) {
    for (const TimedEvent* e = EarliestEvent(); e; e = LaterEvent(e))
      if (e->IsPinEvent() && e->parm1 == pin) return true;
    return false;
  };
  for (const auto& plug : plugs_) {
    if (!plug->pendingEventType) continue;
    if (queuedFor(plug->index)) {
      plug->pendingEventType = 0;
      continue;
    }
    // The value is already in the holder. Without the mark kValueApplied, ApplyPinValueEvent would
    // overwrite it with this event's empty payload.
    TimedEvent* e = Events().Make(plug->pendingEventTime, plug->pendingEventType, plug->index, 0, 0,
                                  kValueApplied);
    if (!e) {
      pinEventsWaiting_ = true;  // the update stays on the pin until the pool has room
      continue;
    }
    AddEvent(e);
    plug->pendingEventType = 0;
  }
}

void ug_base::KeepPendingPinEvent(std::int64_t time, std::int32_t pin, std::int32_t type) {
  UPlug* plug = Plug(pin);
  if (!plug) return;
  // Events queued before the suspension are older than what the pin holds now.
  for (TimedEvent* e = EarliestEvent(); e;) {
    TimedEvent* later = LaterEvent(e);
    if (e->IsPinEvent() && e->parm1 == pin) {
      UnlinkEvent(e);
      EventPool::Release(e);
    }
    e = later;
  }
  plug->pendingEventType = type;
  plug->pendingEventTime = time;
  pinEventsWaiting_ = true;
  // Without a suspension the reason was a full pool: the module has to run so that ProcessAtEvents
  // can try again to queue what the pin keeps.
  if (!IsSuspended() && IsSleeping()) Wake();
}

void ug_base::CountEventDemand(EventDemand& demand) const {
  // The open event; per pin a value and a state change in flight, per wire one more.
  demand.events += 1;
  for (const auto& plug : plugs_) {
    // A module with three plugs of one wire each asks for 1 + 3 * (2 + 1) = 10 events.
    demand.events += 2 + static_cast<std::int64_t>(plug->connections.size());
    if (plug->IsOutput() && (plug->datatype == kDtText || plug->datatype == kDtBlob) &&
        !plug->connections.empty())
      ++demand.largePayloads;
  }
}

std::int32_t ug_base::Open() {
  // Made by the first of the clone chain to open, for all of it.
  if (ug_base* root = GetFirstClone(); root->openName_.empty()) root->openName_ = ModuleName();
  MarkFilledTablesReady();
  ResetStaticCountdown();
  AudioMaster()->ActivateModule(this);
  for (const auto& plug : plugs_) {
    // Comes before the pointer is published below, so that an audio input without a source points
    // at zeros and not at null.
    plug->UseZerosWhenUnsourced();
    if (plug->bufferVariable) *plug->bufferVariable = plug->GetSamplePtr();
  }
  AddFlags(DspFlag::open);
  AddEvent(Events().Make(0, kEventOpen));
  return 0;
}

void ug_base::Close() { ClearFlags(DspFlag::open); }

void ug_base::HandleGuiMessage(std::int32_t id, my_input_stream& stream) {
  if (id == kMsgNotify) QueueGuiNotify(stream);
}

bool ug_base::HasPolyphonicInput() {
  return std::any_of(plugs_.begin(), plugs_.end(), [](const auto& p) {
    return p->IsInput() && (p->flags & PlugFlag::polyphonic) && (p->flags & PlugFlag::nonLinear);
  });
}

// SendDataToVoice compares this number, and only on modules that carry the perVoice flag.
void ug_base::AssignVoice(std::int32_t voiceId) {
  AddFlags(DspFlag::perVoice);
  voiceId_ = voiceId;
}

// Points the plug at the variables that this object's ListInterface names. Call it before
// AllocateBuffer, which keeps a bound holder; bound afterwards, a text, double or blob member
// would be deleted by FreeBuffer as if the plug owned it.
void ug_base::BindPinVariable(std::int32_t pinIndex, UPlug* plug) {
  PinList pins;
  ListInterface(pins);
  if (pinIndex < 0 || static_cast<std::size_t>(pinIndex) >= pins.size()) return;
  const PinDescription& pin = pins[static_cast<std::size_t>(pinIndex)];
  if (pin.GetBinding()) plug->valueHolder = pin.GetBinding();
  if (pin.GetSampleBinding()) plug->bufferVariable = pin.GetSampleBinding();
}

void ug_base::AllocateBuffers() {
  for (const auto& plug : plugs_)
    if (plug->datatype == kDtAudio) plug->AllocateBuffer();
}

bool ug_base::InStaticChain() const {
  return processFunction_ == &ug_base::RunOneStaticSample ||
         processFunction_ == &ug_base::FillStaticOutputs ||
         processFunction_ == &ug_base::SleepProcess;
}

// Starts the way to sleep: one real sample, then copies of it for a block, then SleepProcess.
// Called again on the way, it starts over with the function saved before.
void ug_base::OutputsGoingStatic() {
  // Saving a function of the chain itself would make it call itself for ever.
  if (!InStaticChain()) savedProcessFunction_ = processFunction_;
  ResetStaticCountdown();
  processFunction_ = &ug_base::RunOneStaticSample;
}

void ug_base::ResetStaticCountdown() { staticCountdown_ = AudioMaster()->BlockSize(); }

void ug_base::RunOneStaticSample(std::int32_t offset, std::int32_t count) {
  (this->*savedProcessFunction_)(offset, 1);
  processFunction_ = &ug_base::FillStaticOutputs;
  if (count > 1) FillStaticOutputs(offset + 1, count - 1);
}

void ug_base::FillStaticOutputs(std::int32_t offset, std::int32_t count) {
  // The buffers are reused every block: at position 0 the last written sample is the block's last.
  const std::int32_t source = offset == 0 ? AudioMaster()->BlockSize() - 1 : offset - 1;
  // If RunOneStaticSample writes sample 10 of a 64-sample block, this fills 11 to 63 and leaves a
  // countdown of 64 - 53 = 11. The next block needs only samples 0 to 10, since the others still
  // hold the constant.
  count = std::min(count, staticCountdown_);
  for (const auto& plug : plugs_) {
    if (plug->datatype != kDtAudio || !plug->IsOutput()) continue;
    if (float* samples = plug->GetSamplePtr())
      std::fill_n(samples + offset, count, samples[source]);
  }
  staticCountdown_ -= count;
  if (staticCountdown_ <= 0) processFunction_ = &ug_base::SleepProcess;
}

QUILLON_AUDIO_PATH void ug_base::SleepProcess(std::int32_t offset, std::int32_t count) {
  if (NoEventsPending()) Sleep();
}

void ug_base::Sleep() {
  // Queued or kept events are handled while the module is processed, so it must not leave the run
  // list with any outstanding.
  if (HasEvents() || IsSleeping() || pinEventsWaiting_) return;
  AudioMaster()->SuspendModule(this);
  SetSleeping(true);
}

// Events name their pin by the index given here, which is the plug's position. The returned
// pointer stays valid as the list grows, because each plug is its own allocation.
UPlug* ug_base::AddPlug(std::unique_ptr<UPlug> plug) {
  plug->index = static_cast<std::int32_t>(plugs_.size());
  if (plug->id == -1) plug->id = plug->index;
  plugs_.push_back(std::move(plug));
  return plugs_.back().get();
}

UPlug* ug_base::Plug(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= plugs_.size()) return nullptr;
  return plugs_[static_cast<std::size_t>(index)].get();
}

UPlug* ug_base::GetPlugById(std::int32_t id) const {
  for (const auto& plug : plugs_)
    if (plug->id == id) return plug.get();
  return nullptr;
}

// A plug keeps no name, so it is found by its place in the interface list; plugs added beyond that
// list cannot be found this way.
UPlug* ug_base::GetPlugByName(std::u16string_view name) {
  PinList list;
  ListInterface(list);
  const std::size_t n = std::min(list.size(), plugs_.size());
  for (std::size_t i = 0; i < n; ++i)
    if (list[i].NameRef() == name) return plugs_[i].get();
  return nullptr;
}

void ug_base::AllocateAllPlugBuffers() {
  for (const auto& plug : plugs_) plug->AllocateBuffer();
}

void ug_base::QueueDataEvent(std::int64_t time, std::int32_t pin, std::int32_t datatype,
                             const void* bytes, std::int32_t size, const void* bytes2,
                             std::int32_t size2, const EventPool::Payload* shared) {
  // Bounded so that the sum cannot wrap round; a payload over the largest class still fails.
  constexpr std::int32_t kOversize = EventPool::kLargestPayload + 1;
  size = std::clamp(size, 0, kOversize);
  size2 = std::clamp(size2, 0, kOversize);
  const std::int32_t total = size + size2;
  // Short data is packed from both runs: a MIDI message given as 144 and then 60, 100 becomes the
  // four bytes 144, 60, 100, 0.
  unsigned char word[4] = {};
  if (total <= 4) {
    if (size) std::memcpy(word, bytes, static_cast<std::size_t>(size));
    if (size2) std::memcpy(word + size, bytes2, static_cast<std::size_t>(size2));
  }
  // For a suspended module the latest value replaces earlier ones, so it is stored at once and one
  // event is kept. MIDI is left out, as one message does not replace another.
  if (IsSuspended() && datatype != kDtMidi && size2 == 0 && total < kOversize) {
    UPlug* plug = Plug(pin);
    if (!plug) return;
    // ApplyPinValue reads 4 bytes for a short value, which may be more than the caller's data has,
    // so it gets the padded word.
    ApplyPinValue(*plug, total <= 4 ? word : bytes, total);
    KeepPendingPinEvent(time, pin, UET_EVENT_SETPIN);
    return;
  }
  const std::int32_t type = datatype == kDtMidi ? UET_EVENT_MIDI : UET_EVENT_SETPIN;
  // Without room in the pool a value is taken at once and its event kept on the pin until there
  // is room; a MIDI message is lost (the pool counts it).
  const auto keepValue = [&] {
    UPlug* plug = datatype == kDtMidi || size2 != 0 || total >= kOversize ? nullptr : Plug(pin);
    if (!plug) return;
    ApplyPinValue(*plug, total <= 4 ? word : bytes, total);
    KeepPendingPinEvent(time, pin, UET_EVENT_SETPIN);
  };
  TimedEvent* e = Events().Make(time, type, pin, total);
  if (!e) {
    keepValue();
    return;
  }
  if (total > 4) {
    // A payload is shared only within the pool it came from; a module with another pool gets its
    // own copy.
    if (shared && shared->pool == &Events() && shared->data) {
      Events().SharePayload(*e, *shared);
    } else if (!Events().AttachPayload(*e, bytes, size, bytes2, size2)) {
      EventPool::Release(e);
      keepValue();
      return;
    }
  } else {
    std::memcpy(&e->parm3, word, sizeof word);
  }
  AddEvent(e);
}

// Enum, bool, float and int values go out as one 4-byte word, whatever the holder's size. Text
// goes as UTF-16 without a terminator: three code units make 6 bytes, and ApplyPinValue divides by
// 2 again.
void ug_base::SendPinValue(std::int64_t time, UPlug* plug) {
  const void* holder = plug->valueHolder;
  if (!holder) return;
  std::int32_t word = 0;
  switch (plug->datatype) {
    case kDtEnum:
      word = *static_cast<const std::int16_t*>(holder);
      break;
    case kDtBool:
      word = *static_cast<const bool*>(holder) ? 1 : 0;
      break;
    case kDtFloat:
    case kDtInt:
      std::memcpy(&word, holder, 4);
      break;
    case kDtDouble:
      plug->SendData(time, 8, holder);
      return;
    case kDtText: {
      const auto& text = *static_cast<const std::u16string*>(holder);
      plug->SendData(time, static_cast<std::int32_t>(text.size() * 2), text.data());
      return;
    }
    case kDtBlob: {
      const auto& blob = *static_cast<const MpBlob*>(holder);
      plug->SendData(time, blob.GetSize(), blob.GetData());
      return;
    }
    default:
      plug->SendData(time, 0, nullptr);
      return;
  }
  plug->SendData(time, 4, &word);
}

void ug_base::ApplyPinValueEvent(const TimedEvent& event) {
  if (event.parm4 == kValueApplied) return;
  if (UPlug* plug = Plug(event.parm1)) ApplyPinValue(*plug, event.PayloadBytes(), event.parm2);
}

// For a size of 4 or less the payload must still have 4 readable bytes. A double with fewer than 8
// bytes is ignored and the old value stays.
void ug_base::ApplyPinValue(UPlug& plug, const void* payload, std::int32_t size) {
  void* holder = plug.valueHolder;
  if (!holder) return;
  std::int32_t word = 0;
  if (size <= 4) std::memcpy(&word, payload, 4);
  switch (plug.datatype) {
    case kDtEnum:
      *static_cast<std::int16_t*>(holder) = static_cast<std::int16_t>(word);
      break;
    case kDtText:
      static_cast<std::u16string*>(holder)->assign(static_cast<const char16_t*>(payload),
                                                   static_cast<std::size_t>(size / 2));
      break;
    case kDtDouble:
      if (size >= 8) std::memcpy(holder, payload, 8);
      break;
    case kDtBool:
      *static_cast<bool*>(holder) = word != 0;
      break;
    case kDtFloat:
    case kDtInt:
      std::memcpy(holder, &word, 4);
      break;
    case kDtBlob:
      static_cast<MpBlob*>(holder)->Assign(payload, size);
      break;
    default:
      break;
  }
}

void ug_base::ResendChangedOutputs() {
  for (const auto& plug : plugs_) {
    if (!plug->IsOutput() || !(plug->flags & PlugFlag::changed)) continue;
    // The samples are already in the block that the inputs read, so announcing a change is enough;
    // other values have to travel.
    if (plug->datatype == kDtAudio)
      plug->TransmitState(Clock(), kStateOneOff);
    else
      SendPinValue(Clock(), plug.get());
    plug->flags = plug->flags.Without(PlugFlag::changed);
  }
}

namespace {
// Where wires to a pin really go; bounded against a proxy loop.
UPlug* ProxyEnd(UPlug* plug) {
  for (int hop = 0; plug->proxy && hop < 64; ++hop) plug = plug->proxy;
  return plug;
}
}  // namespace

// Wires two pins, after following their proxies, and brings the input up to the output's present
// value. Both holders should exist by then: without them the wire is made but nothing is copied.
void ug_base::Connect(UPlug* from, UPlug* to) {
  from = ProxyEnd(from);
  to = ProxyEnd(to);
  // An output drives an input: a wire into an output would make it share or free a block it does
  // not own, or feed itself.
  if (!from->IsOutput() || !to->IsInput()) return;
  // An input takes one driver, as an audio input can point at only one block; a further source
  // goes to the structure's ConnectThroughAdder. MIDI inputs accept several wires, since their
  // messages arrive as separate events.
  if (!to->connections.empty() && to->datatype != kDtMidi) {
    if (IDspStructure* structure = to->owner->Parent()) structure->ConnectThroughAdder(from, to);
    return;
  }
  PlugConnection::Join(from, to);
  if (from->datatype == kDtMidi && from->IsOutput() && from->valueHolder)
    static_cast<MidiOutputPin*>(from->valueHolder)->plug = from;
  // Values are copied only between pins of one datatype (a holder's size is its datatype's).
  if (!from->valueHolder || !to->valueHolder || from->datatype != to->datatype) return;
  void* dst = to->valueHolder;
  const void* src = from->valueHolder;
  switch (from->datatype) {
    case kDtEnum:
      std::memcpy(dst, src, 2);
      break;
    case kDtInt:
    case kDtFloat:
      std::memcpy(dst, src, 4);
      break;
    case kDtBool:
      std::memcpy(dst, src, 1);
      break;
    case kDtDouble:
      std::memcpy(dst, src, 8);
      break;
    case kDtText:
      *static_cast<std::u16string*>(dst) = *static_cast<const std::u16string*>(src);
      break;
    // The block's address is copied, not its samples, so the input reads directly what the output
    // writes.
    case kDtAudio:
      *static_cast<USampBlock**>(dst) = from->GetSampBlock();
      break;
    default:
      break;  // MIDI and blob values are not copied
  }
}

}  // namespace quillon
