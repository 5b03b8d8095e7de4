/*
 * Implements a module's pin: it holds or points to a value, passes values and stream states to the
 * driven inputs, and rewires the graph around itself. valueHolder may be a bound member, the pin's
 * own slot or a heap object, and the ownsHolder flag alone tells FreeBuffer to delete it. For
 * audio it points to the block on an output but to a block pointer on an input, a difference
 * GetSampBlock hides. Buffers have to exist before wires are made, because connecting copies the
 * value through the holders.
 */
#include "engine/module/UPlug.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/module/IDspStructure.h"
#include "engine/module/IModuleType.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/module/MpBlob.h"
#include "engine/module/PinDescription.h"
#include "engine/module/USampBlock.h"
#include "engine/text/NumberText.h"
#include "engine/module/ug_base.h"
#include "platform/dsp/AudioPath.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

// Bounds the walk of SetDefault along partners, proxies and wires.
constexpr int kMaxDefaultHops = 64;

PlugFlags PlugFlagsFor(PinFlags pinFlags) {
  PlugFlags f;
  // The sense is reversed here: a pin counts as non-linear unless its description says
  // linearInput.
  if (!(pinFlags & PinFlag::linearInput)) f |= PlugFlag::nonLinear;
  if (pinFlags & PinFlag::adderInput) f |= PlugFlag::summingInput;
  if (pinFlags & PinFlag::sdkFlag) f |= PlugFlag::sdkFlag;
  if (pinFlags & (PinFlag::invertedParameter | PinFlag::parameter)) f |= PlugFlag::parameter;
  if (pinFlags & PinFlag::hostConnected) f |= PlugFlag::hostControl;
  return f;
}

double TextToDouble(std::string_view text) { return StringToDouble(platform::Utf8ToUtf16(text)); }
std::int32_t TextToInt(std::string_view text) {
  return StringToInt(platform::Utf8ToUtf16(text), 10);
}

// One block of zeros per block length, for the life of the process.
USampBlock* SharedZeroBlock(std::int32_t length) {
  static std::mutex lock;
  static std::map<std::int32_t, std::unique_ptr<USampBlock>> blocks;
  const std::lock_guard guard(lock);
  // A failed Make leaves a null entry, so the next call for this length tries again. Entries are
  // not erased, so the returned pointer outlives the lock.
  std::unique_ptr<USampBlock>& block = blocks[length];
  if (!block) block.reset(USampBlock::Make(length));
  return block.get();
}

template <typename T>
T& Holder(void* holder) {
  return *static_cast<T*>(holder);
}

}  // namespace

UPlug::UPlug(ug_base* o, const PinDescription& description)
    : owner(o),
      valueHolder(description.GetBinding()),
      direction(description.GetDirection()),
      datatype(description.GetDatatype()),
      flags(PlugFlagsFor(description.GetFlags())),
      id(description.GetPinIndex()),
      bufferVariable(description.GetSampleBinding()) {
  if (description.GetFlags() & PinFlag::invertedParameter)
    direction = direction == kDirIn ? kDirOut : kDirIn;
}

// The id stays -1 until AddPlug replaces it with the pin's index.
UPlug::UPlug(ug_base* o, std::int32_t dir, std::int32_t type)
    : owner(o), direction(dir), datatype(type) {}

UPlug::UPlug(ug_base* o, const UPlug& other)
    : owner(o),
      direction(other.direction),
      datatype(other.datatype),
      flags(other.flags.Without(PlugFlag::ownsHolder)),  // the copy has no holder of its own yet
      id(other.id) {}

UPlug::~UPlug() {
  // Wires go first, or the pins at their far ends would still list wires to a pin that is gone.
  DeleteConnections();
  FreeBuffer();
}

void* UPlug::OwnedSlot() {
  switch (datatype) {
    case kDtEnum:
      return &ownedValue.enumValue;
    case kDtBool:
      return &ownedValue.boolValue;
    case kDtFloat:
      return &ownedValue.floatValue;
    case kDtInt:
      return &ownedValue.intValue;
    case kDtAudio:
      return &ownedValue.block;
    default:
      return nullptr;
  }
}

void UPlug::AllocateBuffer() {
  if (datatype == kDtAudio) {
    if (IsInput()) {
      // An input owns no samples: its holder is the slot where Connect stores the driver's block.
      valueHolder = &ownedValue.block;
    } else if (!(flags & PlugFlag::ownsHolder)) {
      // The ownsHolder test above makes a second call keep the block, which driven inputs may
      // already point to.
      valueHolder = USampBlock::Make(owner->AudioMaster()->BlockSize());
      if (valueHolder) flags |= PlugFlag::ownsHolder;
    }
    return;
  }
  if (valueHolder) return;
  switch (datatype) {
    case kDtText:
      valueHolder = new std::u16string;
      break;
    case kDtMidi:
      valueHolder = IsOutput() ? new MidiOutputPin : nullptr;
      break;
    case kDtDouble:
      valueHolder = new double(0.0);
      break;
    case kDtBlob:
      valueHolder = new MpBlob;
      break;
    default:
      // Small values live inside the pin, so this case returns before ownsHolder is set. A
      // datatype without a slot leaves the holder null.
      valueHolder = OwnedSlot();
      return;
  }
  if (valueHolder) flags |= PlugFlag::ownsHolder;
}

void UPlug::FreeBuffer() {
  // The block belongs to the driving output or is the shared zero block, so an input only forgets
  // it.
  if (datatype == kDtAudio && IsInput()) ownedValue.block = nullptr;
  if (!(flags & PlugFlag::ownsHolder)) return;
  switch (datatype) {
    case kDtAudio:
      delete static_cast<USampBlock*>(valueHolder);
      break;
    case kDtText:
      delete static_cast<std::u16string*>(valueHolder);
      break;
    case kDtMidi:
      delete static_cast<MidiOutputPin*>(valueHolder);
      break;
    case kDtDouble:
      delete static_cast<double*>(valueHolder);
      break;
    case kDtBlob:
      delete static_cast<MpBlob*>(valueHolder);
      break;
    default:
      break;
  }
  valueHolder = nullptr;
  flags = flags.Without(PlugFlag::ownsHolder);
}

void UPlug::UseZerosWhenUnsourced() {
  if (datatype != kDtAudio || !IsInput() || GetSampBlock() || !owner->AudioMaster()) return;
  // The holder may still be null here, and GetSampBlock reads the slot through it.
  valueHolder = &ownedValue.block;
  ownedValue.block = SharedZeroBlock(owner->AudioMaster()->BlockSize());
}

QUILLON_AUDIO_PATH USampBlock* UPlug::GetSampBlock() const {
  if (datatype != kDtAudio || !valueHolder) return nullptr;
  return IsOutput() ? static_cast<USampBlock*>(valueHolder) : Holder<USampBlock*>(valueHolder);
}

QUILLON_AUDIO_PATH float* UPlug::GetSamplePtr() const {
  USampBlock* block = GetSampBlock();
  return block ? block->Data() : nullptr;
}

float UPlug::GetValue() const { return GetSamplePtr()[owner->BlockOffset()]; }

void UPlug::SetValueFromText(std::string_view text) {
  if (!valueHolder) return;
  switch (datatype) {
    case kDtEnum:
      Holder<std::int16_t>(valueHolder) = static_cast<std::int16_t>(TextToInt(text));
      break;
    case kDtText:
      Holder<std::u16string>(valueHolder) = platform::Utf8ToUtf16(text);
      break;
    case kDtDouble:
      Holder<double>(valueHolder) = TextToDouble(text);
      break;
    case kDtBool:
      Holder<bool>(valueHolder) = TextToInt(text) != 0;
      break;
    case kDtFloat:
      Holder<float>(valueHolder) = static_cast<float>(TextToDouble(text));
      break;
    case kDtInt:
      Holder<std::int32_t>(valueHolder) = TextToInt(text);
      break;
    case kDtAudio:
      // The text 5 is taken as 5 volts and fills the block with 0.5.
      if (USampBlock* block = GetSampBlock())
        std::fill_n(block->Data(), block->Length(), static_cast<float>(TextToDouble(text) * 0.1));
      break;
    default:
      break;
  }
}

// The other holder is cast to this pin's datatype, so both pins must have the same one. For audio,
// the other block's first sample fills this whole block.
void UPlug::CopyValueFrom(const UPlug& other) {
  if (!valueHolder || !other.valueHolder) return;
  switch (datatype) {
    case kDtEnum:
      Holder<std::int16_t>(valueHolder) = Holder<std::int16_t>(other.valueHolder);
      break;
    case kDtText:
      Holder<std::u16string>(valueHolder) = Holder<std::u16string>(other.valueHolder);
      break;
    case kDtDouble:
      Holder<double>(valueHolder) = Holder<double>(other.valueHolder);
      break;
    case kDtBool:
      Holder<bool>(valueHolder) = Holder<bool>(other.valueHolder);
      break;
    case kDtFloat:
      Holder<float>(valueHolder) = Holder<float>(other.valueHolder);
      break;
    case kDtInt:
      Holder<std::int32_t>(valueHolder) = Holder<std::int32_t>(other.valueHolder);
      break;
    case kDtAudio: {
      USampBlock* block = GetSampBlock();
      const float* source = other.GetSamplePtr();
      if (block && source) std::fill_n(block->Data(), block->Length(), source[0]);
      break;
    }
    default:
      break;
  }
}

namespace {
// One copy of a large value for every pin it goes to (a parameter drives all voices' clones).
class SharedValue {
 public:
  SharedValue(const UPlug& plug, std::int32_t size, const void* bytes) {
    // Values of up to 4 bytes travel inside the event and a single wire gains nothing from
    // sharing. Text of 24 bytes sent to 8 voices is copied once instead of 8 times.
    if (size > 4 && plug.connections.size() > 1 && plug.owner->AudioMaster())
      plug.owner->Events().MakePayload(payload_, bytes, size);
  }
  ~SharedValue() {
    // Runs when SendData returns, after the last driven module has been handed the payload.
    if (payload_.pool) payload_.pool->DropPayload(payload_);
  }
  const EventPool::Payload* Get() const { return &payload_; }

 private:
  EventPool::Payload payload_;
};
}  // namespace

void UPlug::SendData(std::int64_t time, std::int32_t size, const void* bytes) const {
  const SharedValue shared(*this, size, bytes);
  for (const DrivenInput& d : drivenInputs)
    d.module->QueueDataEvent(time, d.input, datatype, bytes, size, nullptr, 0, shared.Get());
}

void UPlug::SendDataToVoice(std::int64_t time, std::int32_t voiceId, std::int32_t size,
                            const void* bytes) const {
  for (const DrivenInput& d : drivenInputs)
    if ((d.module->Flags() & DspFlag::perVoice) && d.module->VoiceId() == voiceId)
      d.module->QueueDataEvent(time, d.input, datatype, bytes, size);
}

void UPlug::TransmitState(std::int64_t time, std::int32_t state) {
  // After a stream start at 100, a one-off at 163 is sent as a stop and leaves the pin static. A
  // second one-off at 163 is dropped by the next test, while one at 164 goes out.
  if (state == streamState && state != kStateOneOff) return;
  if (state == kStateOneOff && time == lastOneOffTime && streamState < kStateStreaming) return;
  streamState = state;
  const std::int32_t type =
      state == kStateStreaming ? UET_EVENT_STREAMING_START : UET_EVENT_STREAMING_STOP;
  for (const DrivenInput& d : drivenInputs) {
    TimedEvent* e =
        d.module->IsSuspended() ? nullptr : d.module->Events().Make(time, type, d.input);
    if (e)
      d.module->AddEvent(e);
    else  // suspended, or no room in the pool: the pin keeps it
      d.module->KeepPendingPinEvent(time, d.input, type);
  }
  if (state == kStateOneOff) {
    lastOneOffTime = time;
    streamState = kStateStatic;
  } else {
    lastOneOffTime = 0;
  }
}

// The pin that finally takes the default: this one, the source behind a partner's proxy or a
// wire, or null when the chain leads nowhere.
UPlug* UPlug::FindDefaultTarget() {
  UPlug* p = this;
  for (int hop = 0; p && hop < kMaxDefaultHops; ++hop) {
    if (p->datatype == kDtMidi || (p->flags & PlugFlag::hostControl)) return nullptr;
    if (p->IsOutput()) return p;
    if (p->partner && p->partner->proxy)
      p = p->partner->proxy;
    else if (!p->connections.empty())
      p = p->connections.front()->from;
    else
      return p;
  }
  return nullptr;
}

// The default goes to the pin where FindDefaultTarget ends. If that is an unconnected input, a new
// output on one of the structure's setter modules takes the text and is wired to it. A later call
// follows the wire or the proxy to that output and changes its value instead of adding another.
void UPlug::SetDefault(std::string_view text) {
  UPlug* target = FindDefaultTarget();
  if (!target) return;
  if (target->IsOutput()) {
    target->SetValueFromText(text);
    target->flags |= PlugFlag::changed;
    return;
  }
  IDspStructure* structure = target->owner->Parent();
  if (!structure) return;
  const bool forParameter = target->flags.Has(PlugFlag::parameter);
  ug_base* setter = forParameter ? structure->GetParameterSetter() : structure->GetDefaultSetter();
  if (!setter) return;
  auto made = std::make_unique<UPlug>(setter, kDirOut, target->datatype);
  if (forParameter) made->flags |= PlugFlag::parameter;
  // SetValueFromText ignores a pin without a holder, so the buffer is made before the text is set.
  made->AllocateBuffer();
  UPlug* source = setter->AddPlug(std::move(made));
  // Set before the wire is made, because Connect copies the source's value into the target.
  source->SetValueFromText(text);
  target->owner->Connect(source, target);
  if (!forParameter) source->flags |= PlugFlag::changed;
  if (target->partner) target->partner->proxy = source;
}

// An input whose first wire comes from a default setter counts as unconnected.
bool UPlug::HasRealConnection() const {
  if (connections.empty()) return false;
  if (IsOutput()) return true;
  return !(connections.front()->from->owner->Flags() & DspFlag::defaultSetter);
}

// The order of the other wires is kept, since FindDefaultTarget and HasRealConnection read the
// front one.
void UPlug::RemoveConnection(PlugConnection* connection) {
  const auto it = std::find(connections.begin(), connections.end(), connection);
  if (it != connections.end()) connections.erase(it);
}

void UPlug::DeleteConnections() {
  while (!connections.empty()) {
    PlugConnection* c = connections.back();
    // Detach also takes the wire off this list, which is what ends the loop.
    c->Detach();
    delete c;
  }
}

void UPlug::DisconnectAll() {
  while (!connections.empty()) {
    PlugConnection* wire = connections.back();
    UPlug* ledTo = wire->from == this ? wire->to : wire->from;
    // The old wire must go before Connect runs: an occupied input that is not MIDI would be routed
    // through an adder.
    wire->Detach();
    delete wire;
    if (!partner) continue;
    // Collected first, so that no wire list is walked while Connect adds to one.
    std::vector<UPlug*> sources;
    for (const PlugConnection* c : partner->connections)
      if (c->to == partner) sources.push_back(c->from);
    for (UPlug* source : sources) ledTo->owner->Connect(source, ledTo);
    // Wires and defaults later meant for the partner follow this proxy to the pin that this one
    // drove.
    if (IsOutput()) partner->proxy = ledTo;
  }
  if (partner) partner->DeleteConnections();
}

}  // namespace quillon
