#pragma once
// A "Wave Recorder" or "Audio Out" take that a crash cut short (Leftovers.h) made whole again: the
// recorder writes its header with the format and no frames first, so the header tells the format
// and the file's length the frames that reached the disk. Not on the audio thread.

#include "platform/files/Leftovers.h"

namespace quillon {

// Counts the whole frames after the header (up to what the header's sizes can count) into the
// header and cuts a part frame off; false, changing nothing, when the header is not one the
// recorders write or no whole frame follows it.
bool RepairWaveTake(platform::LeftoverFile& file);

}  // namespace quillon
