// fuzz_seeds CORPUS: writes the seeds of every fuzz target fuzz_NAME into CORPUS/NAME, from the
// project's own writers. One program for all the targets: a program a target cost a link each.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tests/fuzz/FuzzSeeds.h"

namespace {

using namespace quillon::test;

// Runs a table of seed writers, giving each a folder of its own under the corpus folder named on
// the command line. The folder is made before its writer runs, because the writers expect it to
// exist. A failure is reported and remembered, and the loop goes on to the next target.
struct SeedWriter {
  const char* target;
  bool (*write)(const std::filesystem::path& folder);
};

// The name serves twice: as the folder under CORPUS and, after "fuzz_", as the target named in the
// error message.
constexpr SeedWriter kWriters[] = {
    {"archive_reader", WriteArchiveReaderSeeds}, {"embedded_files", WriteEmbeddedFilesSeeds},
    {"evaluator", WriteEvaluatorSeeds},          {"module_xml", WriteModuleXmlSeeds},
    {"patch_file", WritePatchFileSeeds},         {"patch_memory", WritePatchMemorySeeds},
    {"patch_values", WritePatchValuesSeeds},     {"plugin_chunk", WritePluginChunkSeeds},
    {"plugin_project", WritePluginProjectSeeds}, {"preset_xml", WritePresetXmlSeeds},
    {"project_play", WriteProjectPlaySeeds},     {"project_tree", WriteProjectTreeSeeds},
    {"project_types", WriteProjectTypesSeeds},   {"queue_frames", WriteQueueFramesSeeds},
    {"resource_block", WriteResourceBlockSeeds}, {"riff_wave", WriteRiffWaveSeeds},
    {"skin_images", WriteSkinImagesSeeds},       {"skin_texts", WriteSkinTextsSeeds},
    {"soundfont_bank", WriteSoundFontBankSeeds}, {"standard_midi_file", WriteStandardMidiFileSeeds},
    {"text_codecs", WriteTextCodecsSeeds},       {"timed_midi_fifo", WriteTimedMidiFifoSeeds},
    {"tuning_sysex", WriteTuningSysexSeeds},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS\n", argc > 0 ? argv[0] : "fuzz_seeds");
    return 2;
  }
  int status = 0;
  for (const SeedWriter& writer : kWriters) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / writer.target;
    // With an error code the call reports a failure instead of throwing, so one bad folder does
    // not end the run; a folder that already exists is no error.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The order matters: the writer is not called when its folder could not be made.
    if (error || !writer.write(folder)) {
      std::fprintf(stderr, "fuzz_seeds: could not write the seeds of fuzz_%s\n", writer.target);
      // Stays 1 whatever the later writers answer, while wrong usage answers 2.
      status = 1;
    }
  }
  return status;
}
