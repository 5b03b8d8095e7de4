// quillon_offline PLUGIN OUT.wav [flags]: renders the plug-in offline into a 32-bit float WAV file
// and prints where it is. Every argument, the MIDI file and the output's folder are checked before
// rendering, and an output that is the plug-in or the MIDI file itself is refused; --help explains
// the flags.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/bundle/InputOverwrite.h"
#include "tools/offline/OfflineArguments.h"

namespace {

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "quillon_offline: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillon::tools;
  std::string error;
  auto command = ParseOfflineArguments(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!command) return Fail(error, 2);
  if (command->help) {
    std::fputs(OfflineHelp(), stdout);
    return 0;
  }
  if (const std::string problem = OutputProblem(command->output); !problem.empty())
    return Fail("cannot write the output: " + problem, 1);
  if (const std::string problem = OutputIsAnInput(
          command->output,
          {{"the plug-in", command->options.plugin}, {"the MIDI file", command->midiFile}});
      !problem.empty())
    return Fail("cannot write the output: " + problem + ", which writing it would lose", 1);
  RenderOptions& options = command->options;
  options.midi = NotesToMessages(command->notes, options.sampleRate);
  if (!command->midiFile.empty()) {
    std::ifstream file(command->midiFile, std::ios::binary);
    if (!file) return Fail("cannot read " + command->midiFile.string(), 1);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    auto messages = ReadStandardMidiFile(bytes, options.sampleRate, error);
    if (!messages) return Fail(command->midiFile.string() + ": " + error, 1);
    options.midi.insert(options.midi.end(), messages->begin(), messages->end());
  }
  const auto wav = Render(options, error);
  if (!wav || !WriteWav(command->output, *wav, error)) return Fail(error, 1);
  std::printf("Rendered %lld frames of %d channels at %d Hz to %s\n",
              static_cast<long long>(wav->Frames()), wav->channels, wav->sampleRate,
              command->output.c_str());
  return 0;
}
