/*
 * Writes a project in which one probe module's three audio outputs reach the host through an IO
 * module. Types come first, then modules, then the plugs and wires between them, and finally the
 * header. The options decide whether the program is published, whether host MIDI reaches the
 * automator, and how many programs the header names.
 */
#include "tests/plugin/support/ProbeProject.h"

#include "platform/archive/LoadingFileVersion.h"
#include "tools/projectwriter/DocumentRecords.h"
#include "tests/support/PatchManagerRecord.h"

namespace quillon::test {

using namespace quillon::projectwriter;
using projectwriter::ProjectHeader;  // the written header, not the one the plug-in reads into

std::vector<std::uint8_t> WriteProbeProject(const ProbeProjectOptions& options) {
  constexpr std::uint16_t kIn = 0, kOut = 1, kBool = 4, kAudio = 5, kFloat = 6;
  DocumentRecords r(kCurrentFileVersion);
  auto& ioType = r.Type(u"IO Mod", 0x1106, {{u"Spare", 0, 5, 0x8004D, u"0"}});
  // The pins must stand in the order of the kProbe constants, because the wiring below uses those
  // as plug indices.
  auto& probeType = r.Type(u"Parameter Probe", 0x1100,
                           {{u"Level", kIn, kFloat, 0x10000, u"0"},
                            {u"Time/BPM", kIn, kFloat, 0x200100, u"0"},
                            {u"Time/TransportPlaying", kIn, kBool, 0x200100, u"0"},
                            {u"Level Out", kOut, kAudio, 0, u""},
                            {u"Tempo Out", kOut, kAudio, 0, u""},
                            {u"Transport Out", kOut, kAudio, 0, u""}});
  auto& root = r.Structure(u"Main", 1);
  auto& top = r.Structure(u"Probe", 2);
  auto& io = r.Module(ioType, u"IO", 3);
  auto& probe = r.Module(probeType, u"Probe", 4);
  auto& automator = r.Module(r.PatchAutomatorType(), u"Automator", 5, "CUG2");
  // A null last argument leaves the program control unpublished; otherwise the top structure's
  // record is handed over for it.
  top.patchManager =
      &PatchManagerRecord(r.Model(), probe.record, options.publicProgram ? top.record : nullptr);
  for (auto* m : {&io, &probe, &automator}) r.AddChild(top, m->record);
  std::int32_t handle = 10;
  // The order of this list fixes the host's channels: level becomes output 0, tempo 1 and
  // transport 2. The wires take handles 10 to 12, clear of the modules' 1 to 5, and the optional
  // MIDI wire takes 13.
  for (std::int32_t pin : {kProbeLevelOut, kProbeTempoOut, kProbeTransportOut}) {
    auto& outer = r.AddIoPlug(top, kOut, kAudio);
    auto& inner = r.AddIoPlug(io, kIn, kAudio);
    DocumentRecords::Pair(outer, inner);
    r.AddChild(top, r.Wire(*probe.plugs[static_cast<std::size_t>(pin)], inner, handle++));
  }
  // Here the directions are reversed from the audio loop: the structure has a MIDI input, and the
  // IO module passes it on through an output plug.
  if (options.midiPrograms) {
    constexpr std::uint16_t kMidi = 2;
    constexpr std::size_t kAutomatorMidiIn = 18;
    auto& outer = r.AddIoPlug(top, kIn, kMidi);
    auto& inner = r.AddIoPlug(io, kOut, kMidi);
    DocumentRecords::Pair(outer, inner);
    // Uses the automator's plug by its index, so this depends on the pin order of the automator
    // type.
    r.AddChild(top, r.Wire(inner, *automator.plugs[kAutomatorMidiIn], handle++));
  }
  r.AddChild(root, top.record);
  ProjectHeader header;
  header.uniqueId = u"QnPr";
  header.programCount = options.programCount;
  header.productText = u"Probe";
  return r.Write(root, header);
}

}  // namespace quillon::test
