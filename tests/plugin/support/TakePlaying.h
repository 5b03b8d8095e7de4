#pragma once
// What the recorders' tests play into a take through quillon.so, in the test's process or in a
// host of its own (TakeHost.cpp): a ramp on the host's audio input and a note on or off every
// 10 ms, at 44.1 kHz in blocks of 441 frames.

#include <cstdint>
#include <vector>

#include "tests/support/InProcessHost.h"

namespace quillon::test {

inline constexpr std::int32_t kTakeBlockFrames = 441;

// The recorded input: a ramp that 16 bits hold exactly (frame n reads as 128 x the step).
float TakeInput(std::int64_t frame);

// Plays block `b` (counted from 0) of what PlayTake plays with `notes` notes, in blocks of
// `frames`; answers the block with what the plug-in played.
AudioBlock PlayTakeBlock(InProcessHost& host, std::int32_t b, std::int32_t notes,
                         std::int32_t frames = kTakeBlockFrames);

// Plays `blocks` blocks of the input ramp, a note on or off at the start of each of the first
// `notes` (key 60; on with velocity 100, off with 64).
void PlayTake(InProcessHost& host, std::int32_t blocks, std::int32_t notes);

// A take of `frames` frames of TakeInput as the Wave Recorder finishes it in mono 16 bits at
// 44.1 kHz: the 44-byte header counting them, then each frame.
std::vector<std::uint8_t> WaveTake(std::int64_t frames);

// A MIDI take of PlayTake's first `events` notes whole, as the recorder finishes it: headers
// counting the track, each event a delta of 10 ms (0 for the first), its status and two data
// bytes, then the end of track.
std::vector<std::uint8_t> MidiTake(std::int32_t events);

}  // namespace quillon::test
