#pragma once
// The offline host: loads a plug-in, sets the sample rate and block size, resumes, plays timed
// MIDI (notes or a Standard MIDI File) and an optional sine into every input, and collects the
// output channels. The same plug-in, MIDI, rate and block size always give the same samples.
// One thread, which plays the host's GUI and audio threads in turn.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/offline/StandardMidiFile.h"
#include "tools/offline/WavFile.h"

namespace quillon::tools {

struct NoteSpec {
  double start = 0.0;   // seconds
  double length = 0.5;  // seconds
  std::int32_t note = 60;
  std::int32_t velocity = 100;
  std::int32_t channel = 0;
};

struct RenderOptions {
  std::filesystem::path plugin;
  double sampleRate = 44100.0;
  std::int32_t blockSize = 512;
  double seconds = 2.0;
  std::vector<TimedMessage> midi;  // by frame; sorted here
  double inputToneHz = 0.0;        // 0: silent inputs
  float inputToneLevel = 0.25f;
};

// Note-on and note-off messages for the notes.
std::vector<TimedMessage> NotesToMessages(const std::vector<NoteSpec>& notes, double sampleRate);

// Null with `error` set when the plug-in does not load, has no outputs, carries a project the
// plug-in would not play (checked as the bundler checks it: CheckProject), or the options are out
// of range.
std::optional<WavData> Render(RenderOptions options, std::string& error);

}  // namespace quillon::tools
