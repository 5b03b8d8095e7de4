#pragma once
// A whole project for quillon.so that plays a synthesizer voice: "Oscillator" -> "VCA", whose
// volume an "ADSR" shapes, into both outer audio outputs. With `midi`, a "Midi to CV" on the outer
// MIDI input gives each voice its pitch and gate, so the structure is polyphonic (its default 6
// voices and 3 in reserve); without, the envelope's gate and the oscillator's pitch keep their
// defaults (a held 440 Hz). Written with the document records at the current file version. One
// thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::projectwriter {

// What a project's own additions build on: the records and the voice's modules.
struct SynthParts {
  DocumentRecords& r;
  ModuleRecord& top;
  ModuleRecord& osc;
  ModuleRecord& adsr;
  ModuleRecord* filter;  // with `filter`
  ModuleRecord* notes;   // "Midi to CV", with `midi`
  std::int32_t& handle;  // the next free handle; take with handle++
  PlugRecord* midiIn;    // inside: the host's MIDI, with `midi`
};

// How the voices reach the outer outputs: straight from the "VCA", through a "Monitor" (a module
// that takes the voices without voice mutes), or through a "Voice Combiner" (an adder module).
enum class VoiceSum { outputs, monitor, combiner };

struct SynthProjectOptions {
  bool midi = true;
  std::int32_t waveform = 1;  // "Oscillator" Waveform: 0 sine, 1 saw, ...
  std::u16string title = u"Synth Voice";
  std::u16string uniqueId = u"QnSv";
  bool instrument = false;  // project flag bit 0: hosts list the plug-in among their instruments
  std::int32_t programCount = 1;  // the programs a host sees, with a "QN Patch Automator"
  // With `midi`: the voice limit and reserve voices, stored as the structure's settings; 0 leaves
  // the defaults (6 and 3).
  std::int32_t polyphony = 0;
  std::int32_t reserveVoices = 0;
  // With `polyphony`: the Polyphony setting is a host-visible parameter (not private).
  bool publicPolyphony = false;
  // With `polyphony`: the voice allocation mode stored as a setting too (-1: none, the default).
  std::int32_t voiceAllocationMode = -1;
  // With `polyphony`: every setting is a host-visible parameter.
  bool publicVoiceSettings = false;
  // The "ADSR" Release in volts: a release from the sustain of 0.7 lasts 0.7 x 2^(V - 6.667) s.
  std::int32_t releaseVolts = 4;
  // An "SV Filter" low pass between the oscillator and the VCA.
  bool filter = false;
  // Adds modules of its own (a panel's controls), after the voice.
  std::function<void(SynthParts&)> addition;
  // E.g. embedded files, such as the module libraries of modules an `addition` made.
  std::function<void(ArchiveModel&, ProjectHeader&)> header;
  std::int32_t editorWidth = 400;
  std::int32_t editorHeight = 300;
  VoiceSum sum = VoiceSum::outputs;
  // Further "VCA"s chained after the first, each at its default volume: larger voices for
  // measuring what a voice costs to start and run.
  std::int32_t chainedVcas = 0;
  // Further "1 Pole LP"s chained after those, each at its default pitch: voices of real filters.
  std::int32_t chainedFilters = 0;
};

std::vector<std::uint8_t> WriteSynthProject(const SynthProjectOptions& options = {});

// The stored pins of "Oscillator" (Pitch 0, Waveform 2, Audio Out 3).
std::vector<PinLayout> OscillatorPins();
// The stored pins of "Midi to CV", for projects that give a structure its voices.
std::vector<PinLayout> MidiToCvPins();
// Which of a structure's settings the host sees.
enum class VoiceSettingsShown { none, polyphony, all };
// A patch manager holding only a structure's Polyphony and ReserveVoices settings (and its
// VoiceAllocationMode where `allocationMode` is one, 0..1023), for the structure's `patchManager`.
ArchiveObject& VoiceSettings(ArchiveModel& model, const ArchiveObject* structure,
                             std::int32_t polyphony, std::int32_t reserve,
                             VoiceSettingsShown shown = VoiceSettingsShown::none,
                             std::int32_t allocationMode = -1);

}  // namespace quillon::projectwriter
