#pragma once
// "Midi to CV" in a structure of four voices, for its tests: each voice's probe hears the gate
// and one other output of its clone from sample 0 on. Test thread only.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/module/DspFactory.h"
#include "modules/control/ug_midi_to_cv.h"
#include "registry/Module_Info.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::int32_t kCvBendRange = 2, kCvGate = 3, kCvPitch = 4, kCvVelocity = 5,
                              kCvAftertouch = 6, kCvPortamentoTime = 9, kCvPortamentoRate = 15,
                              kCvAutoGlide = 16;

// Records two outputs of one voice: its inputs are not linear, so it is cloned per voice.
class VoiceProbe : public TestSink {
 public:
  ug_base* Create() override { return new VoiceProbe; }
  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"In").Default(u"0");
    pins.AudioIn(u"In 2").Default(u"0");
  }
};

// Mono (last-note priority), so every note plays on the one voice.
template <std::int16_t kRetrigger>
class MonoMidiToCv : public ug_midi_to_cv {
 public:
  ug_base* Create() override { return new MonoMidiToCv; }
  std::int32_t Open() override {
    monoMode_ = 1;
    retrigger_ = kRetrigger;
    monoNotePriority_ = 3;
    return ug_midi_to_cv::Open();
  }
};

template <typename Cv = ug_midi_to_cv>
struct MidiToCvRig {
  explicit MidiToCvRig(std::int32_t second = kCvPitch, float portamento = 0.0f) {
    f.Wire(f.Source(portamento), 0, cv, kCvPortamentoTime);
    f.top->SetPolyphony(4);
    f.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Voice Probe", 0, 0, nullptr, &CreateDsp<VoiceProbe>, ModuleFlag::onStructure));
    auto& probe = f.Make<VoiceProbe>(u"Voice Probe");
    f.Wire(cv, kCvGate, probe, 0);
    f.Wire(cv, second, probe, 1);
    f.Start();
    f.Run(1);
  }
  // The probe of the voice that played `key` last.
  const VoiceProbe& Voice(std::int16_t key) {
    for (std::int32_t v = 0; v < f.top->GetVoiceCount(); ++v)
      for (auto* c : f.Modules<ug_midi_to_cv>(*f.top, v))
        if (c->LastKey() == key) return *f.Modules<VoiceProbe>(*f.top, v).at(0);
    throw std::runtime_error("no voice has the key");
  }
  static ug_midi_to_cv& Make(ContainerFixture& f) {
    f.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Midi to CV", 409, 292, nullptr, &CreateDsp<Cv>,
        ModuleFlag::voiceAllocator | ModuleFlag::ownDspContainer | ModuleFlag::onStructure));
    return f.Make<ug_midi_to_cv>(u"Midi to CV");
  }
  // The sample the probes hear next.
  std::int64_t Now() {
    return static_cast<std::int64_t>(f.Modules<VoiceProbe>(*f.top).at(0)->heard[0].size());
  }
  // Queues the messages at the current sample, runs 48 blocks and returns that sample.
  std::int64_t Play(std::initializer_list<Bytes> messages) {
    const std::int64_t at = Now();
    for (const Bytes& m : messages)
      cv.QueueDataEvent(at, 0, kDtMidi, m.data(), static_cast<std::int32_t>(m.size()));
    f.Run(48);
    return at;
  }
  // An enum pin of every voice's clone set at the current sample, then 48 blocks; returns it.
  std::int64_t SetEnum(std::int32_t pin, std::int16_t value) {
    const std::int64_t at = Now();
    for (std::int32_t v = 0; v < f.top->GetVoiceCount(); ++v)
      for (auto* c : f.Modules<ug_midi_to_cv>(*f.top, v))
        c->QueueDataEvent(at, pin, kDtEnum, &value, static_cast<std::int32_t>(sizeof value));
    f.Run(48);
    return at;
  }
  float Gate(std::int16_t key, std::int64_t t) {
    return Voice(key).heard[0].at(static_cast<std::size_t>(t));
  }
  float Second(std::int16_t key, std::int64_t t) {
    return Voice(key).heard[1].at(static_cast<std::size_t>(t));
  }

  ContainerFixture f;
  ug_midi_to_cv& cv = Make(f);
};

}  // namespace quillon::test
