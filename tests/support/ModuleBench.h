#pragma once
// One module under a real audio master, for module tests. Each input pin is fed by a bench
// source: static (a value and a one-off state at a time), streaming (a buffer of samples) or, for
// other datatypes, values and MIDI at given times; inputs without a feed get their description's
// default at time 0, as a structure's default setter would send it. The bench runs N samples in
// host blocks and captures what the module gives out: every sample of its audio outputs, the
// stream states its outputs announce, the values and MIDI they send, its DSP-to-GUI messages and
// whether it sleeps.
//
// A module without plugs gets them from its pin list (ListInterface); every plug gets its buffer.
// Single-threaded; the test is the host.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/master/QnAudioMaster.h"
#include "engine/module/ug_base.h"
#include "tests/support/FakeShell.h"

namespace quillon::test {

class BenchStructure;
class BenchSource;
class BenchSink;

struct StateAnnouncement {
  std::int64_t time;
  std::int32_t state;  // 2 streaming, 1 one-off, 0 static
  bool operator==(const StateAnnouncement&) const = default;
};

struct SentValue {
  std::int64_t time;
  std::vector<std::uint8_t> bytes;
  float AsFloat() const;
  std::int32_t AsInt() const;
  double AsDouble() const;
  std::u16string AsText() const;
};

struct SentMidi {
  std::int64_t time;
  std::vector<std::uint8_t> bytes;
  bool operator==(const SentMidi&) const = default;
};

// A voice the module had its structure cut (event 23) or deactivate (event 1).
struct VoiceEnd {
  std::int64_t time;
  std::int32_t voice;
  bool cut;
  bool operator==(const VoiceEnd&) const = default;
};

class ModuleBench {
 public:
  struct Options {
    float sampleRate = 44100.0f;
    std::int32_t hostBlock = 96;
    // Output pins left without a wire (nothing captures them), for modules that look at which
    // outputs are used.
    std::vector<std::int32_t> unwiredOutputs = {};
    // Instances of the module (further ones made by its Create, as a polyphonic structure clones
    // it per voice), all fed by the same inputs; captures come from the first.
    std::int32_t voices = 1;
    // False: nothing is recorded (for benchmarks).
    bool capture = true;
    // Inputs (not audio) fed by the structure's default setter alone, with this value as text: as
    // in a project where nothing is wired to them, they keep it for the bench's life.
    std::map<std::int32_t, std::string> fixedInputs = {};
  };

  explicit ModuleBench(std::unique_ptr<ug_base> module);
  ModuleBench(std::unique_ptr<ug_base> module, Options options);
  ~ModuleBench();
  ModuleBench(const ModuleBench&) = delete;
  ModuleBench& operator=(const ModuleBench&) = delete;

  // Feeds of input pins (by plug index), at a sample time not earlier than the bench's clock.
  // Audio: a constant value (internal units, volts / 10) announced one-off.
  void SetStatic(std::int32_t pin, float value, std::int64_t time = 0);
  // Audio: the samples from `time` on, announced streaming; after the buffer the last is held.
  void SetStreaming(std::int32_t pin, std::vector<float> samples, std::int64_t time = 0);
  // Any datatype but audio and MIDI: the value given as text (as a pin default is written).
  void SetValueText(std::int32_t pin, const std::string& text, std::int64_t time = 0);
  // Blob pins.
  void SetBlob(std::int32_t pin, std::vector<std::uint8_t> bytes, std::int64_t time = 0);
  void SendMidi(std::int32_t pin, std::vector<std::uint8_t> bytes, std::int64_t time);

  // Starts the engine on the first call, then runs `samples` more in host blocks.
  void Run(std::int64_t samples);
  std::int64_t Clock() { return engine_.SampleClock(); }

  // Captures, by output plug index.
  const std::vector<float>& Output(std::int32_t pin) const;
  std::vector<StateAnnouncement> States(std::int32_t pin) const;
  std::vector<SentValue> Values(std::int32_t pin) const;
  std::vector<SentMidi> Midi(std::int32_t pin) const;
  std::vector<GuiMessage> GuiMessages() { return shell_.TakeGuiMessages(); }
  bool IsSleeping() const { return module_->IsSleeping(); }
  // The end of the first sub-block after which the module was found asleep (since it last woke).
  std::optional<std::int64_t> SleepingSince() const;
  // Voice-end events the module passed to its structure (voice indices).
  const std::vector<std::int32_t>& SuspendedVoices() const;
  // The same with their times and kinds, in the order the structure was asked.
  const std::vector<VoiceEnd>& VoiceEnds() const;

  ug_base& Module() { return *module_; }
  // Instance v of Options::voices (0 is Module()).
  ug_base& Voice(std::int32_t v) { return *voices_.at(static_cast<std::size_t>(v)); }
  QnAudioMaster& Engine() { return engine_; }
  FakeShell& Shell() { return shell_; }

 private:
  void Feed(std::int32_t pin, std::int64_t time, std::function<void(BenchSource&, UPlug&)> apply);
  // Gives `m` its plugs from `pins` when it has none; the description of each plug, by position.
  std::vector<const PinDescription*> MakePlugs(ug_base& m, const PinList& pins);
  // Wires `m`'s inputs from the source and its outputs to the sink; the first module's outputs
  // are the captured ones.
  void Wire(ug_base& m, const Options& options, bool captured);

  FakeShell shell_;
  QnAudioMaster engine_;
  BenchStructure* structure_;  // owned by the engine
  ug_base* module_;
  std::vector<ug_base*> voices_;
  BenchSource* source_;
  BenchSink* sink_;
  std::int32_t hostBlock_;
  bool started_ = false;
};

}  // namespace quillon::test
