#pragma once
// What every seed writer of the fuzz targets shares: saving one file, and the writers themselves,
// which one program (FuzzSeedsMain.cpp) runs.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace quillon::test {

inline void SaveSeed(const std::filesystem::path& folder, const std::string& name,
                     std::span<const std::uint8_t> bytes) {
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline void SaveSeed(const std::filesystem::path& folder, const std::string& name,
                     std::string_view text) {
  SaveSeed(folder, name,
           std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The seed writers, one a fuzz target (each in a ...Seeds.cpp of its own), each writing
// into the folder given, which exists; false when the seeds could not be made.
bool WriteArchiveReaderSeeds(const std::filesystem::path& folder);
bool WriteEmbeddedFilesSeeds(const std::filesystem::path& folder);
bool WriteEvaluatorSeeds(const std::filesystem::path& folder);
bool WriteModuleXmlSeeds(const std::filesystem::path& folder);
bool WritePatchFileSeeds(const std::filesystem::path& folder);
bool WritePatchMemorySeeds(const std::filesystem::path& folder);
bool WritePatchValuesSeeds(const std::filesystem::path& folder);
bool WritePluginChunkSeeds(const std::filesystem::path& folder);
bool WritePluginProjectSeeds(const std::filesystem::path& folder);
bool WritePresetXmlSeeds(const std::filesystem::path& folder);
bool WriteProjectPlaySeeds(const std::filesystem::path& folder);
bool WriteProjectTreeSeeds(const std::filesystem::path& folder);
bool WriteProjectTypesSeeds(const std::filesystem::path& folder);
bool WriteQueueFramesSeeds(const std::filesystem::path& folder);
bool WriteResourceBlockSeeds(const std::filesystem::path& folder);
bool WriteRiffWaveSeeds(const std::filesystem::path& folder);
bool WriteSkinImagesSeeds(const std::filesystem::path& folder);
bool WriteSkinTextsSeeds(const std::filesystem::path& folder);
bool WriteSoundFontBankSeeds(const std::filesystem::path& folder);
bool WriteStandardMidiFileSeeds(const std::filesystem::path& folder);
bool WriteTextCodecsSeeds(const std::filesystem::path& folder);
bool WriteTimedMidiFifoSeeds(const std::filesystem::path& folder);
bool WriteTuningSysexSeeds(const std::filesystem::path& folder);

}  // namespace quillon::test
