/*
 * Puts a module, or several copies of it as voices, in a real engine between a source that feeds
 * its inputs and a sink that records its outputs. A feed call stores a closure in the source's
 * list and posts an event with its index; the source applies it when that event is handled. The
 * sink copies samples and events into maps keyed by module pin, which the accessors read. The
 * constructor wires everything and posts the defaults, and the first run starts the engine.
 */
#include "tests/support/ModuleBench.h"

#include <algorithm>
#include <cstring>

#include "engine/module/IDspStructure.h"
#include "engine/module/IModuleType.h"
#include "engine/module/MpBlob.h"
#include "engine/text/NumberText.h"
#include "platform/text/TextCodec.h"
#include "engine/module/PinDescription.h"
#include "tests/support/NamedModuleType.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kBenchChange = 60;  // the source's own event: apply a feed now
constexpr std::int32_t kSourceOrder = 3, kModuleOrder = 2, kSinkOrder = 1;

// Stand-in for a structure's setter modules: carries the outputs that feed unconnected inputs,
// sends those marked changed when it opens, then sleeps.
class BenchSetter : public ug_base {
 public:
  explicit BenchSetter(IModuleType* type) {
    SetModuleInfo(type);
    SetProcessFunction(&ug_base::SleepProcess);
  }
  std::int32_t Open() override {
    ug_base::Open();
    if (Flags() & DspFlag::defaultSetter)  // the values of fixedInputs, once, as the engine starts
      for (const auto& plug : Plugs()) SendPinValue(Clock(), plug.get());
    AddEvent(Events().Make(Clock(), UET_UI_NOTIFY, 1, 0));
    return 0;
  }
};

// Copies at most the size of T over a zeroed value, so a short payload leaves the remaining bytes
// zero and a long one is cut: of six bytes, a float takes the first four.
template <typename T>
T Decode(const std::vector<std::uint8_t>& bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  return value;
}

}  // namespace

float SentValue::AsFloat() const { return Decode<float>(bytes); }
std::int32_t SentValue::AsInt() const { return Decode<std::int32_t>(bytes); }
double SentValue::AsDouble() const { return Decode<double>(bytes); }
std::u16string SentValue::AsText() const {
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

class BenchSource : public ug_base {
 public:
  struct AudioFeed {
    bool streaming = false;
    float value = 0;
    std::vector<float> samples;
    std::int64_t start = 0;
    // Samples still to write after a change before the whole block holds a constant.
    std::int32_t unwritten = 0;
    // `count` samples from time `t`: the feed's samples, the last one held after them. A
    // constant is written for one block length after it changes, then the block holds it.
    void Write(float* out, std::int64_t t, std::int32_t count) {
      if (!streaming || samples.empty()) {
        // `unwritten` starts at one block length and falls with each call. With a block of 96 and
        // a change 40 samples in, the first call writes 56 and leaves 40; the next, over a whole
        // block, writes 96 and leaves -56. By then the whole buffer holds the value, so later
        // calls return here.
        if (unwritten <= 0) return;
        std::fill_n(out, count, value);
        unwritten -= count;
        return;
      }
      // Clamping to the sample count makes the copy empty once the buffer has run out. With 5
      // samples starting at 100, a call for 4 samples at 103 gives from = 3 and n = 2: two are
      // copied and the last is repeated twice.
      const std::int64_t from = std::clamp<std::int64_t>(t - start, 0, std::ssize(samples));
      const auto n =
          static_cast<std::int32_t>(std::min<std::int64_t>(count, std::ssize(samples) - from));
      std::copy_n(samples.begin() + from, n, out);
      std::fill_n(out + n, count - n, samples.back());
    }
  };
  // One scheduled feed, kept here because the event carries only its index. Entries are appended
  // and not removed, so an index stays right while the vector grows.
  struct Change {
    std::int32_t pin;
    std::function<void(BenchSource&, UPlug&)> apply;
  };

  BenchSource() { SetProcessFunction(&BenchSource::Generate); }

  void Generate(std::int32_t offset, std::int32_t count) {
    for (auto& [pin, feed] : audio)
      feed.Write(outputFor[pin]->GetSamplePtr() + offset, Clock(), count);
  }
  void HandleEvent(TimedEvent* event) override {
    if (event->type != kBenchChange) {
      ug_base::HandleEvent(event);
      return;
    }
    // A reference into the vector: a closure that added another change could move it while it
    // runs.
    Change& c = changes[static_cast<std::size_t>(event->parm1)];
    c.apply(*this, *outputFor[c.pin]);
  }

  std::map<std::int32_t, UPlug*> outputFor;  // by module pin
  std::map<std::int32_t, AudioFeed> audio;   // by module pin
  std::vector<Change> changes;
};

class BenchSink : public ug_base {
 public:
  explicit BenchSink(ug_base& module) : module_(module) { SetProcessFunction(&BenchSink::Capture); }

  void Capture(std::int32_t offset, std::int32_t count) {
    // With capture off the sleep time is not tracked either.
    if (!capture) return;
    for (auto& [pin, in] : audioIn) {
      const float* s = in->GetSamplePtr();
      auto& v = outputs[pin];
      v.insert(v.end(), s + offset, s + offset + count);
    }
    // The first sub-block that finds the module asleep sets the time and later ones leave it:
    // asleep in 96 samples from 192 gives 288. Waking clears it, so the next sleep is timed
    // afresh.
    if (!module_.IsSleeping())
      sleepingSince.reset();
    else if (!sleepingSince)
      sleepingSince = Clock() + count;
  }
  void HandleEvent(TimedEvent* event) override {
    // parm1 is the sink's own plug index. Only the first module's outputs are in pinOf, so events
    // from the other copies go to the base class unrecorded.
    const auto it = pinOf.find(event->parm1);
    if (capture && it != pinOf.end()) Record(it->second, *event);
    ug_base::HandleEvent(event);
  }

  std::map<std::int32_t, std::int32_t> pinOf;  // sink plug -> module pin
  std::map<std::int32_t, UPlug*> audioIn;      // by module pin
  std::map<std::int32_t, std::vector<float>> outputs;
  std::map<std::int32_t, std::vector<StateAnnouncement>> states;
  std::map<std::int32_t, std::vector<SentValue>> values;
  std::map<std::int32_t, std::vector<SentMidi>> midi;
  std::optional<std::int64_t> sleepingSince;
  bool capture = true;

 private:
  void Record(std::int32_t pin, const TimedEvent& e) {
    const auto* p = static_cast<const std::uint8_t*>(e.PayloadBytes());
    // The payload is copied, so the record does not depend on the event's life. parm2 is its
    // length in bytes; a negative one counts as zero, which keeps the range valid.
    const std::vector<std::uint8_t> bytes(p, p + std::max(e.parm2, 0));
    switch (e.type) {
      case UET_EVENT_SETPIN:
        values[pin].push_back({e.time, bytes});
        break;
      case UET_EVENT_MIDI:
        midi[pin].push_back({e.time, bytes});
        break;
      case UET_EVENT_STREAMING_START:
        states[pin].push_back({e.time, kStateStreaming});
        break;
      case UET_EVENT_STREAMING_STOP:
        states[pin].push_back({e.time, kStateOneOff});
        break;
      default:
        break;
    }
  }
  ug_base& module_;
};

// The engine's top container, owner of the source, modules, sink and setters. It notes voice ends
// and stops no copy itself.
class BenchStructure : public ug_base, public IDspStructure {
 public:
  template <typename Module>
  Module* Add(std::unique_ptr<Module> module, std::int32_t sortOrder) {
    module->SetAudioMaster(AudioMaster());
    module->SetParent(this);
    module->SetParameterOwner(this);
    module->SetSortOrder(sortOrder);
    Module* m = module.get();
    children_.push_back(std::move(module));
    return m;
  }

  ug_base* GetParameterSetter() override { return Setter(parameterSetter_, &parameterSetterType_); }
  ug_base* GetDefaultSetter() override { return Setter(defaultSetter_, &defaultSetterType_); }
  void ConnectThroughAdder(UPlug*, UPlug*) override {}  // the bench wires each input once
  void SuspendVoice(std::int64_t time, std::int32_t voice) override {
    suspended.push_back(voice);
    voiceEnds.push_back({time, voice, false});
  }
  void DeactivateVoice(std::int64_t time, std::int32_t voice) override {
    suspended.push_back(voice);
    voiceEnds.push_back({time, voice, true});
  }

  std::int32_t Open() override {
    for (const auto& child : children_) child->Open();
    AddFlags(DspFlag::open);
    return 0;
  }

  std::vector<std::int32_t> suspended;
  std::vector<VoiceEnd> voiceEnds;

 private:
  // Makes a setter on first request and returns the same one after. The flag has to be set before
  // the setter opens, because its Open sends the values only when it finds it.
  ug_base* Setter(ug_base*& slot, IModuleType* type) {
    if (!slot) {
      slot = Add(std::make_unique<BenchSetter>(type), kSourceOrder);
      if (type == &defaultSetterType_) slot->AddFlags(DspFlag::defaultSetter);
    }
    return slot;
  }

  // The types are declared before children_ and so destroyed after it: the setters keep pointers
  // to them.
  NamedModuleType defaultSetterType_{u"QN Default Setter", ModuleFlag::onStructure};
  NamedModuleType parameterSetterType_{u"QN Patch Parameter Setter", ModuleFlags()};
  ug_base* defaultSetter_ = nullptr;
  ug_base* parameterSetter_ = nullptr;
  std::vector<std::unique_ptr<ug_base>> children_;
};

namespace {

// Decides which described pins get a plug. A gui pin is left out unless it is also
// invertedParameter, and fromPlug or autoDuplicate leaves a pin out in any case.
bool IsDspPin(const PinDescription& d) {
  const PinFlags f = d.GetFlags();
  const bool guiOnly = (f & PinFlag::gui) && !(f & PinFlag::invertedParameter);
  return !guiOnly && !(f & (PinFlag::fromPlug | PinFlag::autoDuplicate));
}

}  // namespace

ModuleBench::ModuleBench(std::unique_ptr<ug_base> module)
    : ModuleBench(std::move(module), Options{}) {}

ModuleBench::ModuleBench(std::unique_ptr<ug_base> module, Options options)
    : engine_(options.sampleRate, &shell_), hostBlock_(options.hostBlock) {
  shell_.SetQueueUser(&engine_);
  engine_.ChooseBlockSize(options.hostBlock);
  auto structure = std::make_unique<BenchStructure>();
  structure->SetAudioMaster(&engine_);
  structure_ = structure.get();
  engine_.AdoptTopContainer(std::move(structure));

  source_ = structure_->Add(std::make_unique<BenchSource>(), kSourceOrder);
  module_ = structure_->Add(std::move(module), kModuleOrder);
  sink_ = structure_->Add(std::make_unique<BenchSink>(*module_), kSinkOrder);

  PinList pins;
  module_->ListInterface(pins);
  // The descriptions point into `pins`, which therefore has to live until the defaults below are
  // read.
  const std::vector<const PinDescription*> described = MakePlugs(*module_, pins);
  Wire(*module_, options, true);
  voices_.push_back(module_);
  for (std::int32_t v = 1; v < options.voices; ++v) {
    ug_base* copy = structure_->Add(std::unique_ptr<ug_base>(module_->Create()), kModuleOrder);
    voices_.push_back(copy);
    copy->SetModuleInfo(module_->ModuleInfo());
    PinList copyPins;
    copy->ListInterface(copyPins);
    MakePlugs(*copy, copyPins);
    Wire(*copy, options, false);
  }
  sink_->capture = options.capture;
  // Inputs start at their described default, sent at time 0 like a default setter's outputs.
  for (const auto& plug : module_->Plugs()) {
    // Only the first module's inputs are walked, because the copies hang on the same source
    // outputs.
    if (!plug->IsInput() || plug->datatype == kDtMidi || options.fixedInputs.contains(plug->index))
      continue;
    // `described` is ordered by plug position, so this relies on a plug's index being its
    // position.
    const PinDescription* d = described[static_cast<std::size_t>(plug->index)];
    const std::u16string text = d ? d->DefaultRef() : std::u16string();
    // Defaults are written in volts and the feed takes a tenth of that: "5" becomes 0.5.
    if (plug->datatype == kDtAudio)
      SetStatic(plug->index, static_cast<float>(StringToDouble(text) * 0.1), 0);
    else
      SetValueText(plug->index, platform::Utf16ToUtf8(text), 0);
  }
}

ModuleBench::~ModuleBench() = default;

std::vector<const PinDescription*> ModuleBench::MakePlugs(ug_base& m, const PinList& pins) {
  std::vector<const PinDescription*> described;
  if (m.Plugs().empty()) {
    for (const PinDescription& d : pins.Pins()) {
      // Skipping keeps descriptions in step with plugs, not pins: if the second of three pins is
      // left out, entry 1 is the third pin.
      if (!IsDspPin(d)) continue;
      m.AddPlug(std::make_unique<UPlug>(&m, d));
      described.push_back(&d);
    }
    m.AllocateAllPlugBuffers();
  } else {
    for (std::size_t i = 0; i < m.Plugs().size(); ++i)
      described.push_back(i < pins.size() ? &pins[i] : nullptr);
    m.AllocateAllPlugBuffers();  // plugs made before the module had an engine have none
  }
  return described;
}

void ModuleBench::Wire(ug_base& m, const Options& options, bool captured) {
  for (const auto& plug : m.Plugs()) {
    const std::int32_t pin = plug->index;
    if (plug->IsInput() && options.fixedInputs.contains(pin)) {
      ug_base* setter = structure_->GetDefaultSetter();
      UPlug* out = setter->AddPlug(std::make_unique<UPlug>(setter, kDirOut, plug->datatype));
      out->AllocateBuffer();
      out->SetValueFromText(options.fixedInputs.at(pin));
      m.Connect(out, plug.get());
    } else if (plug->IsInput()) {
      // A reference to the map's slot: the first module creates the output and later copies find
      // it, so one feed reaches them all.
      UPlug*& out = source_->outputFor[pin];
      if (!out) {
        out = source_->AddPlug(std::make_unique<UPlug>(source_, kDirOut, plug->datatype));
        out->AllocateBuffer();
        if (plug->datatype == kDtAudio) source_->audio[pin];
      }
      m.Connect(out, plug.get());
    } else if (std::find(options.unwiredOutputs.begin(), options.unwiredOutputs.end(), pin) ==
               options.unwiredOutputs.end()) {
      // Outputs of the other copies are wired too, so they count as connected, but they get no
      // entry in the capture maps.
      UPlug* in = sink_->AddPlug(std::make_unique<UPlug>(sink_, kDirIn, plug->datatype));
      in->AllocateBuffer();
      sink_->Connect(plug.get(), in);
      if (!captured) continue;
      sink_->pinOf[in->index] = pin;
      if (plug->datatype == kDtAudio) sink_->audioIn[pin] = in;
    }
  }
}

// `pin` has to be an input wired to the source; one in fixedInputs has no output there to pass to
// the closure.
void ModuleBench::Feed(std::int32_t pin, std::int64_t time,
                       std::function<void(BenchSource&, UPlug&)> apply) {
  const auto index = static_cast<std::int32_t>(source_->changes.size());
  source_->changes.push_back({pin, std::move(apply)});
  source_->AddEvent(engine_.Events().Make(time, kBenchChange, index));
}

void ModuleBench::SetStatic(std::int32_t pin, float value, std::int64_t time) {
  Feed(pin, time, [pin, value](BenchSource& s, UPlug& out) {
    auto& feed = s.audio[pin];
    feed.streaming = false;
    feed.value = value;
    feed.unwritten = s.AudioMaster()->BlockSize();
    out.TransmitState(s.Clock(), kStateOneOff);
  });
}

void ModuleBench::SetStreaming(std::int32_t pin, std::vector<float> samples, std::int64_t time) {
  Feed(pin, time, [pin, samples = std::move(samples)](BenchSource& s, UPlug& out) {
    auto& feed = s.audio[pin];
    feed.streaming = true;
    feed.samples = samples;
    feed.start = s.Clock();
    out.TransmitState(s.Clock(), kStateStreaming);
  });
}

void ModuleBench::SetValueText(std::int32_t pin, const std::string& text, std::int64_t time) {
  Feed(pin, time, [text](BenchSource& s, UPlug& out) {
    out.SetValueFromText(text);
    s.SendPinValue(s.Clock(), &out);
  });
}

void ModuleBench::SetBlob(std::int32_t pin, std::vector<std::uint8_t> bytes, std::int64_t time) {
  Feed(pin, time, [bytes = std::move(bytes)](BenchSource& s, UPlug& out) {
    // Unchecked cast: the pin must be of the blob datatype.
    static_cast<MpBlob*>(out.valueHolder)
        ->Assign(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    s.SendPinValue(s.Clock(), &out);
  });
}

void ModuleBench::SendMidi(std::int32_t pin, std::vector<std::uint8_t> bytes, std::int64_t time) {
  Feed(pin, time, [bytes = std::move(bytes)](BenchSource& s, UPlug& out) {
    static_cast<MidiOutputPin*>(out.valueHolder)
        ->Send(s.Clock(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
  });
}

void ModuleBench::Run(std::int64_t samples) {
  if (!started_) {
    engine_.Start();
    engine_.SetRunning(true);
    started_ = true;
  }
  while (samples > 0) {
    // A run of 250 with a host block of 96 processes 96, 96 and 58. The host block must be
    // positive for the loop to end.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(samples, hostBlock_));
    engine_.Process(n);
    samples -= n;
  }
}

const std::vector<float>& ModuleBench::Output(std::int32_t pin) const {
  // Indexing adds an empty vector for a pin without captures, so the reference is valid; it refers
  // to the live buffer, which grows with later runs. The getters below return copies.
  return sink_->outputs[pin];
}

std::vector<StateAnnouncement> ModuleBench::States(std::int32_t pin) const {
  const auto it = sink_->states.find(pin);
  return it == sink_->states.end() ? std::vector<StateAnnouncement>{} : it->second;
}

std::vector<SentValue> ModuleBench::Values(std::int32_t pin) const {
  const auto it = sink_->values.find(pin);
  return it == sink_->values.end() ? std::vector<SentValue>{} : it->second;
}

std::vector<SentMidi> ModuleBench::Midi(std::int32_t pin) const {
  const auto it = sink_->midi.find(pin);
  return it == sink_->midi.end() ? std::vector<SentMidi>{} : it->second;
}

std::optional<std::int64_t> ModuleBench::SleepingSince() const { return sink_->sleepingSince; }

const std::vector<VoiceEnd>& ModuleBench::VoiceEnds() const { return structure_->voiceEnds; }

const std::vector<std::int32_t>& ModuleBench::SuspendedVoices() const {
  return structure_->suspended;
}

}  // namespace quillon::test
