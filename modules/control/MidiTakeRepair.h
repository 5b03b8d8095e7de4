#pragma once
// A "MIDI Recorder" take cut short (a crash or a failed write, Leftovers.h) made whole again: the
// recorder writes its headers with a track length of 0 first, then whole events, so the file's
// events tell what reached the disk. Not on the audio thread.

#include "platform/files/Files.h"
#include "platform/files/Leftovers.h"

namespace quillon {

// Keeps the whole events, ends the track and writes its length, the file given the whole mark first
// (File::MarkWhole; one that cannot take it is left unchanged, not ours for now). The repair never
// needs more room than the file has: when the end of track cannot go after the last event (a full
// disk), whole events are dropped from the end until it fits. A file under the whole mark whose
// headers, as the recorder writes them, give the length at which its track ends is whole as it is
// (its recorder or repair was stopped before it took its name). Any other file that does not begin
// with the headers the recorder writes first is not a take and is left unchanged; one that holds no
// whole event is empty.
platform::LeftoverRepair RepairMidiTake(platform::File& file);

}  // namespace quillon
