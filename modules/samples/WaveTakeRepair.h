#pragma once
// A "Wave Recorder" or "Audio Out" take that a crash cut short (Leftovers.h) made whole again: the
// recorder writes its header with the format and no frames first, so the header tells the format
// and the file's length the frames that reached the disk. Not on the audio thread.

#include <cstdint>

#include "platform/files/Leftovers.h"

namespace quillon {

// Counts the whole frames after the header (up to what the header's sizes can count) into the
// header and cuts a part frame off; false, changing nothing, when the header is not one the
// recorders write or no whole frame follows it. A header of zeros, as the recorders wrote before
// the format went first, is taken for the recording format given (the recorder's own now).
bool RepairWaveTake(platform::LeftoverFile& file, std::int32_t channels, std::int32_t bits,
                    float sampleRate);

}  // namespace quillon
