/*
 * Turns described samples, instruments and presets into SoundFont 2 bytes in two steps:
 * SoundFontChunks fills one payload per table, and SoundFontFile wraps the payloads in RIFF
 * chunks. Between the two steps a payload can be altered, as OverlappingSoundFont does when it
 * replaces six tables, while WriteSparseSoundFont patches sizes in the finished bytes instead. The
 * tables point at each other by running record index, so an owner's record must be written before
 * its zones advance the counts. A terminal record carries the final index, which is where the last
 * real record's span ends.
 */
#include "tests/support/SoundFontFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

#include "platform/files/LittleEndian.h"

namespace quillon::test {
namespace {

using platform::AppendLittleEndian;

// The field is always 20 bytes, padded with zeros; a name of 20 bytes or more is cut and has no
// closing zero.
void AppendName(RiffBytes& out, const std::string& name) {
  char field[20] = {};
  std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 20));
  out.insert(out.end(), field, field + 20);
}

// The bag and generator tables of zones, with the terminal records.
void AppendZones(const std::vector<Sf2Zone>& zones, RiffBytes& bags, RiffBytes& gens,
                 std::uint16_t& bagCount, std::uint16_t& genCount) {
  // The counts carry over from call to call. From 0, zones of two and one generators write bag
  // starts 0 and 2 and leave genCount at 3 and bagCount at 2.
  for (const Sf2Zone& z : zones) {
    AppendLittleEndian<std::uint16_t>(bags, genCount);
    // The modulator index stays 0 because the modulator tables hold nothing but their terminal
    // record.
    AppendLittleEndian<std::uint16_t>(bags, 0);
    for (const Sf2Generator& g : z.generators) {
      AppendLittleEndian<std::uint16_t>(gens, g.op);
      AppendLittleEndian<std::uint16_t>(gens, static_cast<std::uint16_t>(g.amount));
      ++genCount;
    }
    ++bagCount;
  }
}

// The closing bag's generator index is the total, which bounds the last zone; the four zero bytes
// are one empty generator.
void CloseZones(RiffBytes& bags, RiffBytes& gens, std::uint16_t genCount) {
  AppendLittleEndian<std::uint16_t>(bags, genCount);
  AppendLittleEndian<std::uint16_t>(bags, 0);
  AppendLittleEndian<std::uint32_t>(gens, 0);
}

}  // namespace

Sf2Generator Sf2Range(std::uint16_t op, std::uint8_t low, std::uint8_t high) {
  // The low bound goes in the low byte: 36 to 60 becomes 0x3C24.
  return {op, static_cast<std::int16_t>(low | (high << 8))};
}

Sf2Chunks SoundFontChunks(const Sf2Contents& contents) {
  Sf2Chunks c;
  std::uint32_t at = 0;
  // Positions count 16-bit samples, not bytes: the 92 zero bytes are 46 samples, so after a sample
  // of 1000 the next starts at 1046.
  for (const Sf2Sample& s : contents.samples) {
    c.starts.push_back(at);
    for (const std::int16_t v : s.data)
      AppendLittleEndian<std::uint16_t>(c.smpl, static_cast<std::uint16_t>(v));
    c.smpl.resize(c.smpl.size() + 92, 0);
    at += static_cast<std::uint32_t>(s.data.size()) + 46;
  }
  for (std::size_t i = 0; i < contents.samples.size(); ++i) {
    const Sf2Sample& s = contents.samples[i];
    const std::uint32_t start = c.starts[i];
    AppendName(c.shdr, s.name);
    // Loop points become absolute here: a loopStart of 100 in a sample that starts at 1046 is
    // stored as 1146.
    for (const std::uint32_t v : {start, start + static_cast<std::uint32_t>(s.data.size()),
                                  start + s.loopStart, start + s.loopEnd, s.rate})
      AppendLittleEndian<std::uint32_t>(c.shdr, v);
    c.shdr.push_back(s.pitch);
    c.shdr.push_back(static_cast<std::uint8_t>(s.correction));
    AppendLittleEndian<std::uint16_t>(c.shdr, s.link);
    AppendLittleEndian<std::uint16_t>(c.shdr, s.type);
  }
  AppendName(c.shdr, "EOS");
  // The 20-byte name and 26 zeros make a whole 46-byte sample header.
  c.shdr.resize(c.shdr.size() + 26, 0);

  std::uint16_t bag = 0, gen = 0;
  for (const Sf2Instrument& i : contents.instruments) {
    AppendName(c.inst, i.name);
    // This is the index of the first bag, so it is written before AppendZones moves the count on.
    AppendLittleEndian<std::uint16_t>(c.inst, bag);
    AppendZones(i.zones, c.ibag, c.igen, bag, gen);
  }
  AppendName(c.inst, "EOI");
  AppendLittleEndian<std::uint16_t>(c.inst, bag);
  CloseZones(c.ibag, c.igen, gen);

  // Presets have bag and generator tables of their own, so their indices start again at 0.
  bag = gen = 0;
  for (const Sf2Preset& p : contents.presets) {
    AppendName(c.phdr, p.name);
    AppendLittleEndian<std::uint16_t>(c.phdr, p.preset);
    AppendLittleEndian<std::uint16_t>(c.phdr, p.bank);
    AppendLittleEndian<std::uint16_t>(c.phdr, bag);
    // Twelve reserved bytes bring the preset record to 38.
    c.phdr.resize(c.phdr.size() + 12, 0);
    AppendZones(p.zones, c.pbag, c.pgen, bag, gen);
  }
  AppendName(c.phdr, "EOP");
  for (const std::uint16_t v : {std::uint16_t{0}, std::uint16_t{0}, bag})
    AppendLittleEndian<std::uint16_t>(c.phdr, v);
  c.phdr.resize(c.phdr.size() + 12, 0);
  CloseZones(c.pbag, c.pgen, gen);
  c.pmod.assign(10, 0);
  c.imod.assign(10, 0);
  return c;
}

RiffBytes SoundFontFile(const Sf2Chunks& c, std::uint32_t keepMask) {
  RiffBytes pdta;
  // Both arrays must keep the same order, since bit t of the mask picks entry t of each: 0x0FF
  // drops only "shdr".
  const char* ids[] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
  const RiffBytes* tables[] = {&c.phdr, &c.pbag, &c.pmod, &c.pgen, &c.inst,
                               &c.ibag, &c.imod, &c.igen, &c.shdr};
  for (int t = 0; t < 9; ++t)
    if (keepMask & (1u << t)) {
      const RiffBytes chunk = Chunk(ids[t], *tables[t]);
      pdta.insert(pdta.end(), chunk.begin(), chunk.end());
    }
  // List takes an initializer_list, which cannot hold a number of chunks known only at run time,
  // so the list's type and body are joined by hand and wrapped as a "LIST" chunk.
  RiffBytes pdtaBody(4 + pdta.size());
  std::memcpy(pdtaBody.data(), "pdta", 4);
  std::copy(pdta.begin(), pdta.end(), pdtaBody.begin() + 4);
  const RiffBytes sdta = c.smpl.empty() ? List("sdta", {}) : List("sdta", {Chunk("smpl", c.smpl)});
  return Riff("sfbk", {List("INFO", {Chunk("ifil", {2, 0, 1, 0})}), sdta, Chunk("LIST", pdtaBody)});
}

RiffBytes SoundFontFile(const Sf2Contents& contents) {
  return SoundFontFile(SoundFontChunks(contents));
}

Sf2Contents OneSineBank(std::uint8_t pitch) {
  Sf2Sample sine;
  sine.name = "Sine";
  // Ten periods of 100 samples; the loop from 100 to 900 covers eight whole ones, so its ends meet
  // without a jump.
  for (int k = 0; k < 1000; ++k)
    sine.data.push_back(
        static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * k / 100))));
  sine.loopStart = 100;
  sine.loopEnd = 900;
  sine.pitch = pitch;
  Sf2Contents contents;
  contents.samples = {sine};
  // Generator 54 with amount 1 loops the sample, and 53, which names sample 0, has to come last in
  // its zone.
  contents.instruments = {{"SineInst", {{{{54, 1}, {53, 0}}}}}};
  contents.presets = {{"Sine", 0, 0, {{{{41, 0}}}}}};
  return contents;
}

RiffBytes OverlappingSoundFont(std::size_t bytes) {
  // 16 bytes per generator and bag (both levels), 60 per instrument and preset.
  const auto records =
      static_cast<std::uint16_t>(std::min<std::size_t>(bytes * 64 / 100 / 16, 65535));
  // For 100000 bytes this gives 600 headers beside 4000 records; the caps keep both counts within
  // 16 bits.
  const auto headers =
      static_cast<std::uint16_t>(std::min<std::size_t>(bytes * 36 / 100 / 60, 65535));
  Sf2Chunks c = SoundFontChunks(OneSineBank());
  auto u16 = [](RiffBytes& out, std::uint16_t v) { AppendLittleEndian<std::uint16_t>(out, v); };
  // Even records start at 0, odd ones past the end: each even span is the whole table.
  auto first = [records](std::size_t i) { return i % 2 ? records : std::uint16_t{0}; };
  // The sample data, sample headers and modulator tables of the sine bank are kept; the other six
  // tables are rebuilt.
  c.igen.clear();
  c.ibag.clear();
  c.pgen.clear();
  c.pbag.clear();
  c.inst.clear();
  c.phdr.clear();
  for (std::size_t i = 0; i < records; ++i) {
    u16(c.igen, 53);  // sample 0
    u16(c.igen, 0);
    u16(c.ibag, first(i));
    u16(c.ibag, 0);
    // A key range, then an instrument (every other one instrument 0), in turn.
    u16(c.pgen, i % 2 ? 41 : 43);
    // 0x7F00 is the range 0 to 127. The modulo keeps the instrument number below the header count:
    // with 600 headers, i = 607 names instrument 7.
    u16(c.pgen, i % 2 ? static_cast<std::uint16_t>(i % 4 == 1 ? 0 : i % headers) : 0x7F00);
    u16(c.pbag, first(i));
    u16(c.pbag, 0);
  }
  // The last generator names instrument 0, so that preset 0 is playable.
  c.pgen[c.pgen.size() - 4] = 41;
  c.pgen[c.pgen.size() - 3] = 0;
  c.pgen[c.pgen.size() - 2] = 0;
  c.pgen[c.pgen.size() - 1] = 0;
  for (std::size_t i = 0; i < headers; ++i) {
    AppendName(c.inst, "Overlap");
    u16(c.inst, first(i));
    AppendName(c.phdr, "Overlap");
    // Header 300 becomes preset 44 of bank 2.
    u16(c.phdr, static_cast<std::uint16_t>(i % 128));        // preset
    u16(c.phdr, static_cast<std::uint16_t>(i / 128 % 129));  // bank
    u16(c.phdr, first(i));
    c.phdr.resize(c.phdr.size() + 12, 0);
  }
  return SoundFontFile(c);
}

void WriteSparseSoundFont(const std::filesystem::path& path, std::uint32_t sampleBytes,
                          std::uint64_t fileBytes) {
  RiffBytes bytes = SoundFontFile(OneSineBank(69));
  const char* id = "smpl";
  // Only list headers and the version chunk come before the sample chunk, so the first match is
  // its id.
  const auto smpl =
      static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), id, id + 4) - bytes.begin());
  const std::uint32_t real = platform::LoadLittleEndian<std::uint32_t>(bytes.data() + smpl + 4);
  // sampleBytes must be at least the real size, 2092 for the sine, or this unsigned difference
  // wraps.
  const std::uint32_t more = sampleBytes - real;
  // The three chunks are nested, so each stated size must grow by the same amount for the form to
  // stay consistent.
  auto grow = [&](std::size_t at) {
    const auto size = platform::LoadLittleEndian<std::uint32_t>(bytes.data() + at);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>((size + more) >> (8 * i));
  };
  grow(4);         // the form
  grow(smpl - 8);  // "sdta"
  grow(smpl + 4);  // "smpl"
  const std::size_t tail = smpl + 8 + real;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(tail));
  // Seeking past the end before writing leaves the hole, and the tables land after it.
  out.seekp(static_cast<std::streamoff>(tail + more));
  out.write(reinterpret_cast<const char*>(bytes.data() + tail),
            static_cast<std::streamsize>(bytes.size() - tail));
  // Closing flushes the buffered bytes, so that the size read next is the real one; the file is
  // only ever lengthened.
  out.close();
  if (std::filesystem::file_size(path) < fileBytes) std::filesystem::resize_file(path, fileBytes);
}

std::vector<projectwriter::PinLayout> SoundFontPlayerPins() {
  constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kText = 1, kMidi = 2, kAudio = 5, kInt = 8;
  return {{u"MIDI In", kIn, kMidi, 0, u"0"},
          {u"Left Out", kOut, kAudio},
          {u"Right Out", kOut, kAudio},
          {u"Bank", kIn, kEnum, 0, u"0"},
          {u"Patch", kIn, kEnum, 0, u"0"},
          {u"Polyphony", kIn, kInt, 0x2100, u"6"},
          {u"Polyphony Reserve", kIn, kInt, 0x2100, u"3"},
          {u"File Name", kOut, kText, 0x30512, u""}};
}

}  // namespace quillon::test
