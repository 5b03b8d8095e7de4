#pragma once
// A maker of SoundFont 2 bytes for tests, benchmarks and fuzz seeds: samples, instruments and
// presets described in a few lines, written as the ten tables with their terminal records; the
// tables can be changed or dropped one by one before they are put together, to damage a file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RiffFiles.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

struct Sf2Generator {
  std::uint16_t op;
  std::int16_t amount;
};
// A key or velocity range generator (43 or 44).
Sf2Generator Sf2Range(std::uint16_t op, std::uint8_t low, std::uint8_t high);

struct Sf2Zone {
  std::vector<Sf2Generator> generators;
};

struct Sf2Sample {
  std::string name = "Sample";
  std::vector<std::int16_t> data;
  std::uint32_t loopStart = 0, loopEnd = 0;  // relative to the sample's start
  std::uint32_t rate = 44100;
  std::uint8_t pitch = 60;
  std::int8_t correction = 0;
  std::uint16_t link = 0;
  std::uint16_t type = 1;  // 1 mono, 2 right, 4 left; 0x8000 ROM
};

struct Sf2Instrument {
  std::string name = "Inst";
  std::vector<Sf2Zone> zones;
};

struct Sf2Preset {
  std::string name = "Preset";
  std::uint16_t preset = 0, bank = 0;
  std::vector<Sf2Zone> zones;
};

struct Sf2Contents {
  std::vector<Sf2Sample> samples;
  std::vector<Sf2Instrument> instruments;
  std::vector<Sf2Preset> presets;
};

// The payloads of the ten chunks; each sample is followed by 46 zero samples.
struct Sf2Chunks {
  RiffBytes smpl, phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
  // The positions of the samples in "smpl".
  std::vector<std::uint32_t> starts;
};

Sf2Chunks SoundFontChunks(const Sf2Contents& contents);
// "RIFF" "sfbk": "INFO" with a version, "sdta" with "smpl" (when not empty), "pdta" with the
// nine tables (each one only when `keep` says so, in table order phdr..shdr).
RiffBytes SoundFontFile(const Sf2Chunks& chunks, std::uint32_t keepMask = 0x1FF);
RiffBytes SoundFontFile(const Sf2Contents& contents);

// A simple bank: preset 0 of bank 0 ("Sine") plays instrument 0, one looping mono zone of a
// 1000-sample sine of period 100 (recorded pitch `pitch`), loop 100..900.
Sf2Contents OneSineBank(std::uint8_t pitch = 69);

// About `bytes` of SoundFont whose bag and generator spans overlap, as a damaged or hostile file
// may: every other preset, instrument and bag claims the whole table below it (a walk that
// follows the spans as stated does quadratic or cubic work). Preset 0 of bank 0 still plays
// OneSineBank's sine, from the first instrument's first zone.
RiffBytes OverlappingSoundFont(std::size_t bytes);

// OneSineBank(69) written to `path` with its "smpl" chunk declaring `sampleBytes` (the sine, then
// a hole that reads as zeros) and the file then made `fileBytes` long by a hole after the form:
// a sparse file, cheap to make whatever sizes it claims.
void WriteSparseSoundFont(const std::filesystem::path& path, std::uint32_t sampleBytes,
                          std::uint64_t fileBytes);

// The pins of a "Soundfont Player" type record as a project stores them; 7 is "File Name".
std::vector<projectwriter::PinLayout> SoundFontPlayerPins();

}  // namespace quillon::test
