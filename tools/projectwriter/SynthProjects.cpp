/*
 * Builds a synthesizer project as document records and returns the bytes written from them.
 * WriteSynthProject registers module types from the pin tables, makes the modules and wires them
 * by plug index, so the row order of each table is part of the wiring. The signal's current end is
 * kept in voicesOut, which each optional stage after the first VCA takes as its source and
 * replaces with its own output. One handle counter runs through the build and is lent to the
 * caller's addition, before the header is filled and the records are written.
 */
#include "tools/projectwriter/SynthProjects.h"

#include <string>
#include <vector>

#include "platform/archive/LoadingFileVersion.h"
#include "platform/text/TextCodec.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::projectwriter {
namespace {

// These are all plain int32 values and some coincide (kIn and kEnum are both 0), so the compiler
// won't notice a direction and a data type swapped in a pin row.
constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kMidi = 2, kBool = 4, kAudio = 5, kFloat = 6,
                       kInt = 8, kDouble = 3;

// Each pair is a pin's row in its table and the default written there: Waveform is row 2 of
// OscillatorPins with "1", Release is row 4 of AdsrPins with "4". Change table and constant
// together, because a requested value equal to the constant is not stored on the plug and the
// type's default then applies.
constexpr std::int32_t kOscWaveform = 2, kTypeWaveform = 1, kAdsrRelease = 4, kTypeRelease = 4;

// The voice wires row 0 (Gate) and row 6 (Signal Out), so a row inserted before them would move
// those connections and kAdsrRelease too.
std::vector<PinLayout> AdsrPins() {
  return {{u"Gate", kIn, kAudio, 0x1, u"1"},     {u"Attack", kIn, kAudio, 0x1, u"0"},
          {u"Decay", kIn, kAudio, 0x1, u"5"},    {u"Sustain", kIn, kAudio, 0x1, u"7"},
          {u"Release", kIn, kAudio, 0x1, u"4"},  {u"Overall Level", kIn, kAudio, 0x1, u"10"},
          {u"Signal Out", kOut, kAudio, 0, u"0"}};
}

// The voice enters at row 0 and leaves at row 3, the low pass; the other three outputs stay
// unwired here.
std::vector<PinLayout> SvFilterPins() {
  return {{u"Signal", kIn, kAudio, 0x200, u"0"},   {u"Pitch", kIn, kAudio, 0x1, u"5"},
          {u"Resonance", kIn, kAudio, 0x1, u"5"},  {u"Low Pass", kOut, kAudio, 0, u"0"},
          {u"Hi Pass", kOut, kAudio, 0, u"0"},     {u"Band Pass", kOut, kAudio, 0, u"0"},
          {u"Band Reject", kOut, kAudio, 0, u"0"}, {u"Freq Scale", kIn, kEnum, 0x40000, u"0"}};
}

// Rows 0, 1 and 2 are wired by index: signal, envelope and output. Chained copies leave row 1
// unwired and so keep its default of "8".
std::vector<PinLayout> VcaPins() {
  return {{u"Signal", kIn, kAudio, 0x200, u"0"},
          {u"Volume", kIn, kAudio, 0x1, u"8"},
          {u"Output", kOut, kAudio, 0, u"0"},
          {u"Response Curve", kIn, kEnum, 0, u"1"}};
}

std::vector<PinLayout> OnePoleLpPins() {
  return {{u"Signal", kIn, kAudio, 0x200, u"0"},
          {u"Pitch", kIn, kAudio, 0x1, u"5"},
          {u"Output", kOut, kAudio, 0, u"0"},
          {u"Freq Scale", kIn, kEnum, 0x40001, u"0"}};
}

std::vector<PinLayout> MonitorPins() {
  return {{u"MIDI In", kIn, kMidi, 0, u""},
          {u"Channel", kIn, kEnum, 0x3, u"-1"},
          {u"Signal in", kIn, kAudio, 0x200, u"0"},
          {u"Signal Out", kOut, kAudio, 0, u""},
          {u"Print Time", kIn, kDouble, 0x40000, u"0"},
          {u"Print Input Stat Changes", kIn, kBool, 0x40000, u"1"},
          {u"Print 'tick' processing", kIn, kBool, 0x40000, u"0"},
          {u"Disp Mode", kIn, kEnum, 0, u"2"},
          {u"Use Trace Window", kIn, kBool, 0x40000, u"0"},
          {u"Engine Overload test", kIn, kBool, 0x40000, u"0"}};
}

// The output is row 0 here, ahead of the input, which is why AddSummer returns the indices as 1 in
// and 0 out.
std::vector<PinLayout> CombinerPins() {
  return {{u"Out", kOut, kAudio, 0, u"0"}, {u"In", kIn, kAudio, 0x280, u"0"}};
}

// The module that sums the voices on their way out, with its input and output pin indices; null
// when they go straight out.
struct Summer {
  ModuleRecord* module = nullptr;
  std::size_t in = 0, out = 0;
};

Summer AddSummer(DocumentRecords& r, ModuleRecord& top, VoiceSum sum, std::int32_t handle) {
  // The empty Summer has a null module, which the caller tests before using the indices.
  if (sum == VoiceSum::outputs) return {};
  const bool monitor = sum == VoiceSum::monitor;
  auto& type = monitor ? r.Type(u"Monitor", 0x1180, MonitorPins())
                       : r.Type(u"Voice Combiner", 0x1100, CombinerPins());
  auto& m = r.Module(type, monitor ? u"Monitor" : u"Voice Combiner", handle);
  r.AddChild(top, m.record);
  return monitor ? Summer{&m, 2, 3} : Summer{&m, 1, 0};
}

}  // namespace

std::vector<PinLayout> OscillatorPins() {
  return {{u"Pitch", kIn, kAudio, 0x1, u"5"},
          {u"Pulse Width", kIn, kAudio, 0x1, u"5"},
          {u"Waveform", kIn, kEnum, 0x1, u"1"},
          {u"Audio Out", kOut, kAudio, 0, u"0"},
          {u"Sync", kIn, kAudio, 0x1, u"0"},
          {u"Phase Mod", kIn, kAudio, 0x1, u"0"},
          {u"Freq Scale", kIn, kEnum, 0x40000, u"0"},
          {u"PM Depth", kIn, kAudio, 0x1, u"5"},
          {u"Smooth Peaks (Gibbs Effect)", kIn, kBool, 0x40000, u"1"},
          {u"Sync X-Fade (Anti Alias)", kIn, kBool, 0x40000, u"1"}};
}

// Row 0 takes the MIDI, row 3 gives the gate and row 4 the pitch. The Polyphony and Polyphony
// Reserve rows hold the defaults of 6 and 3.
std::vector<PinLayout> MidiToCvPins() {
  return {{u"MIDI In", kIn, kMidi, 0, u"0"},
          {u"Channel", kIn, kEnum, 0x3, u"-1"},
          {u"Bend Range", kIn, kEnum, 0, u"2"},
          {u"Gate", kOut, kAudio, 0, u"0"},
          {u"Pitch", kOut, kAudio, 0, u"0"},
          {u"Velocity", kOut, kAudio, 0, u"0"},
          {u"Aftertouch", kOut, kAudio, 0, u"0"},
          {u"Mono Mode", kIn, kEnum, 0x2, u"0"},
          {u"Retrigger", kIn, kEnum, 0x2, u"1"},
          {u"Portamento Time", kIn, kAudio, 0x202, u"0"},
          {u"Mono Note Priority", kIn, kEnum, 0x2, u"3"},
          {u"Polyphony", kIn, kInt, 0x2100, u"6"},
          {u"Polyphony Reserve", kIn, kInt, 0x2100, u"3"},
          {u"Polyphony Mode", kIn, kEnum, 0, u"1"},
          {u"Voice/Active", kIn, kFloat, 0x600100, u""},
          {u"Portamento Rate", kIn, kEnum, 0, u"0"},
          {u"Auto Glide", kIn, kEnum, 0, u"0"},
          {u"MIDI Out", kOut, kMidi, 0x100, u"0"}};
}

// A patch manager holding only the structure's Polyphony and ReserveVoices settings (host
// controls 21 and 22): int parameters, private unless asked, persistent, one value whatever the
// program.
ArchiveObject& VoiceSettings(ArchiveModel& model, const ArchiveObject* structure,
                             std::int32_t polyphony, std::int32_t reserve, VoiceSettingsShown shown,
                             std::int32_t allocationMode) {
  constexpr std::int32_t kIntParameter = 8, kFirstHandle = 90;
  struct Setting {
    std::int32_t hostControl;
    const char16_t* name;
    std::int32_t value, minimum, maximum;
  };
  // The values are stored as given, not clamped to the ranges beside them. The order here fixes
  // the ids and handles: Polyphony gets 0 and 90, ReserveVoices 1 and 91, and a
  // VoiceAllocationMode 2 and 92.
  std::vector<Setting> settings{{21, u"Polyphony", polyphony, 1, 128},
                                {22, u"ReserveVoices", reserve, 0, 128}};
  // Zero is a real mode, so only a negative value leaves the setting out.
  if (allocationMode >= 0)
    settings.push_back({14, u"VoiceAllocationMode", allocationMode, 0, 1023});
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(0).Int32(-1).Int32(0);  // program 0, every MIDI channel, no program names
  std::int32_t id = 0;
  for (const Setting& s : settings) {
    const std::int32_t handle = kFirstHandle + id;
    const bool visible = shown == VoiceSettingsShown::all ||
                         (shown == VoiceSettingsShown::polyphony && s.hostControl == 21);
    // The values go out without names, so the order and width of these calls are the format; one
    // added, dropped or moved shifts everything after it.
    o.Int32(kIntParameter).Int32(handle).Null().Wstring(s.name).Bool(true).Int32(-1).Wstring(u"");
    // What is stored is the private flag, the opposite of visible.
    o.Bool(!visible)
        .Byte(0)
        .Int32(s.hostControl)
        .Int32(-1)
        .Bool(true)
        .Wstring(s.name)
        .Int32(handle);
    // The id advances only here, after the handle was derived from it at the top of the loop.
    o.Ref(structure).Int32(id++).Bool(false).Bool(false).Int32(1).Int32(1);
    o.Int32(4).Int32(s.value);
    o.Int32(s.minimum).Int32(s.maximum);
  }
  // Written once after the last setting, in the place where another setting would begin with
  // kIntParameter.
  o.Int32(-1);
  return o;
}

std::vector<std::uint8_t> WriteSynthProject(const SynthProjectOptions& options) {
  DocumentRecords r(kCurrentFileVersion);
  auto& ioType = r.Type(u"IO Mod", 0x1106, {{u"Spare", 0, 5, 0x8004D, u"0"}});
  auto& oscType = r.Type(u"Oscillator", 0x1100, OscillatorPins());
  auto& adsrType = r.Type(u"ADSR", 0x1100, AdsrPins());
  auto& vcaType = r.Type(u"VCA", 0x1100, VcaPins());
  auto& root = r.Structure(u"Main", 1);
  auto& top = r.Structure(options.title, 2);
  auto& io = r.Module(ioType, u"IO", 3);
  r.AddChild(top, io.record);
  // Handles 1 to 3 are taken by the two structures and the IO module. From here each new module or
  // wire takes the next number, so the order of the steps below decides the handles.
  std::int32_t handle = 10;

  auto& osc = r.Module(oscType, u"Oscillator", handle++);
  auto& adsr = r.Module(adsrType, u"ADSR", handle++);
  auto& vca = r.Module(vcaType, u"VCA", handle++);
  // Loading rebinds the plugs to the registered type's pins, so a waveform other than the type's
  // default is the plug's own, as the editor stores it.
  if (options.waveform != kTypeWaveform) {
    // This makes a single character, so it can express only 0 to 9: waveform 0 becomes "0".
    const std::u16string wave(1, static_cast<char16_t>(u'0' + options.waveform));
    r.Decorate(*osc.plugs[kOscWaveform], "Plug_decorator_default").Wstring(wave);
  }
  if (options.releaseVolts != kTypeRelease) {
    const std::u16string volts = platform::Utf8ToUtf16(std::to_string(options.releaseVolts));
    r.Decorate(*adsr.plugs[kAdsrRelease], "Plug_decorator_default").Wstring(volts);
  }
  for (auto* m : {&osc, &adsr, &vca}) r.AddChild(top, m->record);
  // Stays null without the option, and is handed on to the addition that way.
  ModuleRecord* filter = nullptr;
  if (options.filter) {
    filter = &r.Module(r.Type(u"SV Filter", 0x1100, SvFilterPins()), u"Filter", handle++);
    r.AddChild(top, filter->record);
    r.AddChild(top, r.Wire(*osc.plugs[3], *filter->plugs[0], handle++));
    r.AddChild(top, r.Wire(*filter->plugs[3], *vca.plugs[0], handle++));
  } else {
    r.AddChild(top, r.Wire(*osc.plugs[3], *vca.plugs[0], handle++));
  }
  r.AddChild(top, r.Wire(*adsr.plugs[6], *vca.plugs[1], handle++));
  // With chainedVcas 2 and chainedFilters 1, this moves from the first VCA through two more and
  // then the low pass, before the summer and the outputs take it.
  PlugRecord* voicesOut = vca.plugs[2];
  for (std::int32_t k = 0; k < options.chainedVcas; ++k) {
    auto& next = r.Module(vcaType, u"VCA", handle++);
    r.AddChild(top, next.record);
    r.AddChild(top, r.Wire(*voicesOut, *next.plugs[0], handle++));
    voicesOut = next.plugs[2];
  }
  // The type is registered only when a filter is asked for. A null pointer is never dereferenced,
  // since the loop below doesn't run for a count of zero or less.
  auto* filterType =
      options.chainedFilters > 0 ? &r.Type(u"1 Pole LP", 0x1100, OnePoleLpPins()) : nullptr;
  for (std::int32_t k = 0; k < options.chainedFilters; ++k) {
    auto& next = r.Module(*filterType, u"1 Pole LP", handle++);
    r.AddChild(top, next.record);
    r.AddChild(top, r.Wire(*voicesOut, *next.plugs[0], handle++));
    voicesOut = next.plugs[2];
  }
  // The handle is used up even when no summer is made. With default options the modules and wires
  // so far take 10 to 14, this takes 15, and the output wires get 16 and 17.
  const Summer summer = AddSummer(r, top, options.sum, handle++);
  if (summer.module) {
    r.AddChild(top, r.Wire(*voicesOut, *summer.module->plugs[summer.in], handle++));
    voicesOut = summer.module->plugs[summer.out];
  }
  // Both channels are fed from the same plug, so left and right are identical. The directions are
  // mirrored: an output on the outside of the structure is an input on the IO module within it.
  for (int c = 0; c < 2; ++c) {
    auto& outerOut = r.AddIoPlug(top, 1, kAudio);
    auto& innerOut = r.AddIoPlug(io, 0, kAudio);
    DocumentRecords::Pair(outerOut, innerOut);
    r.AddChild(top, r.Wire(*voicesOut, innerOut, handle++));
  }
  ModuleRecord* notesModule = nullptr;
  PlugRecord* midiIn = nullptr;
  if (options.midi) {
    auto& noteType = r.Type(u"Midi to CV", 0x1160, MidiToCvPins());
    auto& notes = r.Module(noteType, u"Midi to CV", handle++);
    r.AddChild(top, notes.record);
    notesModule = &notes;
    // Mirrored the other way from the audio: an input outside is an output of the IO module, from
    // which the notes module is wired.
    auto& outerIn = r.AddIoPlug(top, 0, kMidi);
    auto& innerIn = r.AddIoPlug(io, 1, kMidi);
    DocumentRecords::Pair(outerIn, innerIn);
    midiIn = &innerIn;
    r.AddChild(top, r.Wire(innerIn, *notes.plugs[0], handle++));
    r.AddChild(top, r.Wire(*notes.plugs[4], *osc.plugs[0], handle++));
    r.AddChild(top, r.Wire(*notes.plugs[3], *adsr.plugs[0], handle++));
    // With polyphony 0 no patch manager is attached, and the reserve, allocation mode and
    // visibility options have no effect. When both visibility options are set, publicVoiceSettings
    // wins.
    if (options.polyphony > 0)
      top.patchManager =
          &VoiceSettings(r.Model(), top.record, options.polyphony, options.reserveVoices,
                         options.publicVoiceSettings ? VoiceSettingsShown::all
                         : options.publicPolyphony   ? VoiceSettingsShown::polyphony
                                                     : VoiceSettingsShown::none,
                         options.voiceAllocationMode);
  }
  if (options.addition) {
    // Initialized by position, so the order must match SynthParts. The handle is a reference, so
    // the addition continues the same count. The parts and the records are locals of this
    // function, so the addition must not keep references to them after it returns.
    SynthParts parts{r, top, osc, adsr, filter, notesModule, handle, midiIn};
    options.addition(parts);
  }
  r.AddChild(root, top.record);
  ProjectHeader header;
  header.editorWidth = options.editorWidth;
  header.editorHeight = options.editorHeight;
  header.uniqueId = options.uniqueId;
  header.productText = options.title;
  header.flags = options.instrument ? 1 : 0;
  header.programCount = options.programCount;
  // Runs after the fields are filled, so it can override any of them, and after the addition, so
  // it can embed what that step turned out to need.
  if (options.header) options.header(r.Model(), header);
  return r.Write(root, header);
}

}  // namespace quillon::projectwriter
