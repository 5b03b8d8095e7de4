// ug_plugin: pin listing, open and close, events and processing of a first-generation module.
#include "engine/oldsdk/ug_plugin.h"

#include <algorithm>
#include <cstring>

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/DspFactory.h"
#include "engine/module/IDspPatchManager.h"
#include "engine/module/IModuleType.h"
#include "engine/module/PinList.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/text/CodePages.h"

namespace quillon {
namespace {

using namespace oldsdk;

// The module family whose marked text pins (0x8000 and 0x100) use code page 1252: its ids carry
// this marker.
constexpr char16_t kCp1252FamilyMarker[] = u"CK";

// Pin flags the host sets or clears.
constexpr std::int32_t kDspParameterPins = kPinDspParameter | kPinParameter;

// The direction and flags of a listed pin after the GUI-pin rules.
void ApplyDirectionRules(PinProperties& pin) {
  // GUI pins swap sides: out becomes in, and every other direction becomes out. A pin that is not
  // a GUI pin changes only if its direction is 3, which becomes an input without automation.
  if (pin.flags & kPinGui) {
    if (pin.direction == kDirOut) {
      pin.direction = kDirIn;
    } else {
      // Tests the direction as the module gave it, so this has to come before the overwrite below.
      if (pin.direction == 2 || pin.direction == 3) pin.flags |= kPinNoAutomation;
      pin.direction = kDirOut;
    }
  } else if (pin.direction == 3) {
    pin.direction = kDirIn;
    pin.flags |= kPinNoAutomation;
  }
}

}  // namespace

// The generic older-SDK type: a bare wrapper for modules whose library is not registered.
QUILLON_REGISTER_MODULE(ug_plugin, u"Plugin", 513, 32829, ModuleFlag::onStructure);

ug_plugin::~ug_plugin() = default;

// The function pointers are copied once, so later changes to them in the descriptor go unseen.
// With null the wrapper stays bare: Dispatch answers 0, which also ends ListPins at its first pin.
void ug_plugin::Attach(DspDescriptor1* descriptor) {
  descriptor_ = descriptor;
  dispatcher_ = descriptor ? descriptor->dispatcher : nullptr;
  subProcess1_ = descriptor ? descriptor->subProcess : nullptr;
}

std::intptr_t ug_plugin::Dispatch(std::int32_t opcode, std::intptr_t index, std::intptr_t value,
                                  void* pointer, float option) {
  if (!dispatcher_) return 0;
  try {
    return dispatcher_(descriptor_, opcode, index, value, pointer, option);
  } catch (...) {
    return 0;
  }
}

// Null when the module type is not an older-SDK one.
ug_base* ug_plugin::Create() {
  auto* type = dynamic_cast<IOlderSdkModuleType*>(ModuleInfo());
  return type ? type->CreateDspModule() : nullptr;
}

bool ug_plugin::UsesCp1252(std::int32_t pinFlags) const {
  // Both bits are needed: 0x8100 passes, 0x8000 alone does not.
  if ((pinFlags & (kPinDspParameter | kPinPrivate)) != (kPinDspParameter | kPinPrivate))
    return false;
  auto* type = dynamic_cast<IOlderSdkModuleType*>(ModuleInfo());
  return type && type->OlderSdkModuleId().find(kCp1252FamilyMarker) != std::u16string::npos;
}

// Asks the module again on each call. MakeTextPins counts plug indexes from this order, so the
// module has to list its pins the same way each time.
void ug_plugin::ListPins(const PinVisitor& visit) {
  std::int32_t dspParameter = 0;
  std::int32_t guiParameter = 0;
  for (std::int32_t i = 0; i < kMaxPins; ++i) {
    PinProperties pin{};
    if (Dispatch(kDspGetPin, i, 0, &pin) == 0) break;
    if (pin.datatype == kDtText && UsesCp1252(pin.flags)) pin.flags |= kPinCp1252;
    ApplyDirectionRules(pin);
    if (pin.datatype == kDtAudio && !(pin.flags & kPinLinear)) pin.flags |= kPinDefaultAudio;
    const bool gui = pin.flags & kPinGui;
    // Taken before the parameter bits are cleared below: a GUI input without the private flag
    // loses 0x8000 there but must still count as a DSP pin.
    const bool dspPin = (pin.flags & kPinDspParameter) || !gui;
    if (pin.direction != kDirOut && !(pin.flags & kPinPrivate)) pin.flags &= ~kDspParameterPins;

    // Text, MIDI and blob pins hold their values in the host; the others in the module.
    void* value = nullptr;
    float** samples = nullptr;
    if (pin.datatype == kDtAudio)
      samples = static_cast<float**>(pin.variable);
    else if (pin.datatype != kDtText && pin.datatype != kDtMidi && pin.datatype != kDtBlob)
      value = pin.variable;
    PinDescription description(AnsiToWstring(pin.name), pin.direction, pin.datatype, value,
                               samples);
    description.SetDefaultText(AnsiToWstring(pin.defaultValue));
    description.SetMetadata(AnsiToWstring(pin.metadata));
    description.AddFlags(PinFlags::FromBits(static_cast<std::uint32_t>(pin.flags)));
    // GUI and DSP parameters are numbered separately, and a GUI pin with 0x8000 uses up a number
    // in both. Private pins flagged 0x8000, 0x10400, 0x18400 and 0x8000 are bound to DSP 0, GUI 0,
    // GUI 1 and DSP 2.
    if (pin.flags & kDspParameterPins) {
      description.SetParameterBinding(gui ? guiParameter : dspParameter, 0);
      if (gui) ++guiParameter;
      if (!gui || (pin.flags & kPinDspParameter)) ++dspParameter;
    }
    visit(description, dspPin && pin.datatype == kDtText, static_cast<char**>(pin.variable));
  }
}

void ug_plugin::ListInterface(PinList& pins) {
  ListPins([&pins](PinDescription& d, bool, char**) { pins.Pins().push_back(d); });
}

void ug_plugin::AllocateBuffers() { AllocateAllPlugBuffers(); }

void ug_plugin::MakeTextPins() {
  textPins_.clear();
  std::int32_t dspIndex = 0;
  ListPins([this, &dspIndex](PinDescription& d, bool dspTextPin, char** variable) {
    const bool gui = d.GetFlags().Has(PinFlag::gui);
    // GUI pins without this flag take no plug index: text, GUI-only, text gives the two text pins
    // indexes 0 and 1.
    if (gui && !d.GetFlags().Has(PinFlag::invertedParameter)) return;
    if (dspTextPin) {
      TextPin& pin = textPins_.emplace_back();
      pin.plugIndex = dspIndex;
      pin.variable = variable;
      pin.text = std::make_unique<char[]>(kTextCapacity);
      pin.cp1252 = d.GetFlags().Has(PinFlag::sdkFlag);
    }
    ++dspIndex;
  });
  // Entries do not move any more: the own fields may be pointed at.
  for (TextPin& pin : textPins_)
    if (pin.variable == nullptr) pin.variable = &pin.own;
}

ug_plugin::TextPin* ug_plugin::FindTextPin(std::int32_t plugIndex) {
  for (TextPin& pin : textPins_)
    if (pin.plugIndex == plugIndex) return &pin;
  return nullptr;
}

// Does nothing for a plug that is not a DSP text pin. The buffer is rewritten in place, so a
// pointer the module kept shows the new text; its variable is set again in case the module changed
// it.
void ug_plugin::RefreshTextPin(std::int32_t plugIndex) {
  TextPin* pin = FindTextPin(plugIndex);
  UPlug* plug = Plug(plugIndex);
  if (!pin || !plug || !plug->valueHolder) return;
  const auto& text = *static_cast<const std::u16string*>(plug->valueHolder);
  if (pin->cp1252)
    WstringToCp1252Buffer(text, pin->text.get(), kTextCapacity);
  else
    WstringToAnsiBuffer(text, pin->text.get(), kTextCapacity);
  *pin->variable = pin->text.get();
}

// The module's variables are cleared before the buffers are freed, so none is left dangling.
void ug_plugin::DropTextPins() {
  for (TextPin& pin : textPins_) *pin.variable = nullptr;
  textPins_.clear();
}

std::int32_t ug_plugin::Open() {
  ug_base::Open();
  MakeTextPins();
  guiMessage_.resize(kMaxGuiMessage);
  // The module can call back from the dispatches below, so its texts and the block start are in
  // place first. Sample rate and block size reach it before the start call.
  for (const TextPin& pin : textPins_) RefreshTextPin(pin.plugIndex);
  blockStart_ = Clock();
  Dispatch(kDspSampleRate, 0, 0, nullptr, SampleRate());
  Dispatch(kDspBlockSize, 0, AudioMaster()->BlockSize());
  AnnounceOutputs();
  Dispatch(kDspStart, 0, 1);
  return 0;
}

void ug_plugin::AnnounceOutputs() {
  for (const auto& plug : Plugs()) {
    // MIDI outputs carry messages rather than a standing value, so there is nothing to announce.
    if (!plug->IsOutput() || plug->datatype == kDtMidi) continue;
    if (plug->datatype == kDtAudio)
      plug->TransmitState(0, kStateOneOff);
    else
      SendPinValue(0, plug.get());
  }
}

void ug_plugin::Close() {
  DropTextPins();
  Dispatch(kDspStop);
  ug_base::Close();
}

bool ug_plugin::IsBaseEvent(std::int32_t type) const {
  return type == UET_SUSPEND || type == UET_UI_NOTIFY || type == kEventTimedCall ||
         type == UET_DEACTIVATE_VOICE;
}

// Besides making the record, a pin event updates the plug's stream state. The time keeps its low
// 32 bits only.
EventRecord ug_plugin::MakeRecord(const TimedEvent& event) {
  EventRecord record{
      static_cast<std::int32_t>(event.time), event.type, event.parm1, event.parm2, event.parm3, 0};
  if (event.IsPinEvent()) {
    const bool streaming = event.type == UET_EVENT_STREAMING_START;
    if (UPlug* plug = Plug(event.parm1))
      plug->streamState = streaming ? kStateStreaming : kStateStatic;
    std::int32_t value = 0;
    // Copies at most 4 payload bytes, so a float arrives as its bit pattern. A shorter payload
    // leaves the rest zero, and a negative size copies nothing.
    if (event.type == UET_EVENT_SETPIN)
      std::memcpy(&value, event.PayloadBytes(), std::min<std::size_t>(4, std::max(event.parm2, 0)));
    // The plug is marked static above, while the module is told one-off.
    record = {record.time, kModuleEventPin, streaming ? kStateStreaming : kStateOneOff,
              value,       event.parm1,     0};
  } else if (event.type == UET_EVENT_MIDI) {
    record = {record.time, kModuleEventMidi, event.parm2,
              event.parm1, event.parm3,      0};  // size, pin
  }
  return record;
}

void ug_plugin::HandleEvent(TimedEvent* event) {
  if (IsBaseEvent(event->type)) return ug_base::HandleEvent(event);
  // A text value lives in the host: the module refreshes its copy with opcode 2.
  if (event->type == UET_EVENT_SETPIN) {
    UPlug* plug = Plug(event->parm1);
    if (plug && plug->datatype == kDtText) ApplyPinValueEvent(*event);
  }
  // The record lives on the stack and is valid only during the dispatch.
  EventRecord record = MakeRecord(*event);
  Dispatch(kDspEvent, 0, 0, &record);
}

// Handles every event due in the block before the module renders it. From clock 1000 with count
// 64, an event at 1063 is handled now and one at 1064 waits for the next call.
void ug_plugin::Process(std::int32_t offset, std::int32_t count) {
  blockStart_ = Clock();
  const std::int64_t end = blockStart_ + count;
  while (TimedEvent* event = EarliestEvent()) {
    if (event->time >= end) break;
    // Unlinked first, so the handler can queue new events without disturbing this one; those due
    // before the end are picked up by the same loop.
    UnlinkEvent(event);
    HandleEvent(event);
    EventPool::Release(event);
  }
  if (subProcess1_) {
    try {
      subProcess1_(descriptor_, offset, count);
    } catch (...) {
    }
  }
  // The clock moves on even if the module threw or there is none, so the next block starts where
  // this one ended.
  SetClock(end);
}

void ug_plugin::HandleGuiMessage(std::int32_t id, my_input_stream& stream) {
  ug_base::HandleGuiMessage(id, stream);
  if (id != kMsgSdk) return;
  std::int32_t messageId = 0, size = 0;
  stream >> messageId >> size;
  // A size that is negative, runs past the stream or exceeds the buffer drops the message before
  // anything is copied. Before Open the buffer is empty, so only size 0 passes.
  if (size < 0 || size > stream.Remaining() || size > static_cast<std::int32_t>(guiMessage_.size()))
    return;
  stream.Read(guiMessage_.data(), size);
  Dispatch(kDspGuiMessage, size, messageId, guiMessage_.data());
}

void ug_plugin::OnProgramChange(std::int64_t time) {
  // Pending program changes are removed first, so only the latest reaches the module.
  DeleteEventsOfType(UET_PROG_CHANGE);
  IDspPatchManager* patches = GetPatchManager();
  if (TimedEvent* e = Events().Make(time, UET_PROG_CHANGE, patches ? patches->GetProgram() : 0))
    AddEvent(e);
}

void ug_plugin::Wake() {
  ug_base::Wake();
  Dispatch(kDspSleepChange, 0);
}

void ug_plugin::Resume() {
  ug_base::Resume();
  // Sleep is tested after the base has resumed; a module still asleep is not told.
  if (!IsSleeping()) Dispatch(kDspSleepChange, 1);
}

bool ug_plugin::NoEventsPending() {
  if (!dispatcher_) return ug_base::NoEventsPending();
  // Only an answer of exactly 1 counts, so a throw, read as 0, means events may still be pending.
  return Dispatch(kDspNoEventsPending) == 1;
}

}  // namespace quillon
