#pragma once
// A "Wave Recorder" or "Audio Out" take cut short (a crash or a failed write, Leftovers.h) made
// whole again: the recorder writes its header with the format and no frames first, so the header
// tells the format and the file's length the frames that reached the disk. Not on the audio
// thread.

#include "platform/files/Files.h"
#include "platform/files/Leftovers.h"

namespace quillon {

// Counts the whole frames after the header (up to what the header's sizes can count) into the
// header and cuts a part frame off, the file given the whole mark first (File::MarkWhole; one that
// cannot take it is left unchanged, not ours for now). A file under the whole mark whose header, as
// the recorders write it, counts exactly the frames it holds is whole as it is (its recorder or
// repair was stopped before it took its name). Any other file that does not begin with the header
// the recorders write first is not one of theirs and is left unchanged; one whose header no whole
// frame follows is empty.
platform::LeftoverRepair RepairWaveTake(platform::File& file);

}  // namespace quillon
