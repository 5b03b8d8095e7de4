#pragma once
// Whole projects for quillon.so that a test extends with the modules it is about: a top structure
// whose outer audio input passes through "Denormal Cleaner" "Thru" to the outer output "Left",
// and a second cleaner "After" whose output is the outer output "Right" (its input is left to the
// test). The outer MIDI input arrives inside as `midiIn`; an outer MIDI output, when asked for,
// leaves from `midiOut`. Optionally the project stores a skin.
// Written with the document records at the current file version. Test thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

using namespace quillon::projectwriter;

struct PlayThroughParts {
  DocumentRecords& r;
  ModuleRecord& top;
  PlugRecord& audioIn;  // inside: driven by the host's input
  PlugRecord& midiIn;   // inside: the host's MIDI
  ModuleRecord& thru;   // plugs: 0 "Signal in", 1 "Signal Out"
  ModuleRecord& after;
  std::int32_t handle;            // the next free handle; take with handle++
  PlugRecord* midiOut = nullptr;  // inside: to the host's MIDI, when the options ask for it

  // A module of a new type record `id` with these stored pins, added to the structure.
  ModuleRecord& Add(const std::u16string& id, std::vector<PinLayout> pins,
                    const std::u16string& title);
  void Wire(PlugRecord& from, PlugRecord& to);
  // The plug's stored value (its default), e.g. a file name or a list choice.
  void Store(PlugRecord& plug, const std::u16string& value);
};

struct PlayThroughOptions {
  std::function<void(PlayThroughParts&)> addition;
  // A skin "Default" with the image "knob" (SkinKnobImage: two frames of 2 x 2) and the text
  // styles "normal" and "Control_Label" (monospace 10, red on green, centred).
  bool skin = false;
  std::u16string title = u"Play Through";
  bool midiOut = false;  // an outer MIDI output to the host
  // E.g. embedded files. (Qualified: the plug-in's own ProjectHeader may be visible too.)
  std::function<void(ArchiveModel&, projectwriter::ProjectHeader&)> header;
};

std::vector<std::uint8_t> WritePlayThroughProject(const PlayThroughOptions& options);

struct PngPicture;
PngPicture SkinKnobImage();

}  // namespace quillon::test
