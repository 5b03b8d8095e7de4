// quillon_offline PLUGIN OUT.wav [--rate R] [--block B] [--seconds S] [--tone HZ]
//                 [--note START,LENGTH,NOTE[,VELOCITY]]... [--midi FILE.mid]
// Renders the plug-in offline into a 32-bit float WAV file and prints where it is.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/offline/OfflineRender.h"

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: quillon_offline PLUGIN OUT.wav [--rate R] [--block B] [--seconds S] [--tone HZ]\n"
      "                       [--note START,LENGTH,NOTE[,VELOCITY]]... [--midi FILE.mid]\n");
  return 2;
}

bool ParseNote(const std::string& text, quillon::tools::NoteSpec& note) {
  std::istringstream in(text);
  char comma = 0;
  if (!(in >> note.start >> comma >> note.length >> comma >> note.note)) return false;
  if (in >> comma) in >> note.velocity;
  return note.start >= 0.0 && note.length > 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillon::tools;
  if (argc < 3) return Usage();
  RenderOptions options;
  options.plugin = argv[1];
  const std::string out = argv[2];
  std::vector<NoteSpec> notes;
  std::string midiFile;
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (flag == "--rate") {
      options.sampleRate = std::atof(value.c_str());
    } else if (flag == "--block") {
      options.blockSize = std::atoi(value.c_str());
    } else if (flag == "--seconds") {
      options.seconds = std::atof(value.c_str());
    } else if (flag == "--tone") {
      options.inputToneHz = std::atof(value.c_str());
    } else if (flag == "--note") {
      NoteSpec note;
      if (!ParseNote(value, note)) return Usage();
      notes.push_back(note);
    } else if (flag == "--midi") {
      midiFile = value;
    } else {
      return Usage();
    }
  }
  options.midi = NotesToMessages(notes, options.sampleRate);
  std::string error;
  if (!midiFile.empty()) {
    std::ifstream file(midiFile, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "quillon_offline: cannot read %s\n", midiFile.c_str());
      return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    auto messages = ReadStandardMidiFile(bytes, options.sampleRate, error);
    if (!messages) {
      std::fprintf(stderr, "quillon_offline: %s: %s\n", midiFile.c_str(), error.c_str());
      return 1;
    }
    options.midi.insert(options.midi.end(), messages->begin(), messages->end());
  }
  const auto wav = Render(options, error);
  if (!wav || !WriteWav(out, *wav, error)) {
    std::fprintf(stderr, "quillon_offline: %s\n", error.c_str());
    return 1;
  }
  std::printf("Rendered %lld frames of %d channels at %d Hz to %s\n",
              static_cast<long long>(wav->Frames()), wav->channels, wav->sampleRate, out.c_str());
  return 0;
}
