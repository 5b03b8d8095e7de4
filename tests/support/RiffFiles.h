#pragma once
// Makers of RIFF and WAV bytes for tests and fuzz seeds: chunks with their pad byte, lists, forms,
// sizes that may lie on purpose, and the "fmt ", "smpl" and sample bytes of WAV files.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::test {

using RiffBytes = std::vector<std::uint8_t>;

// id, size (the payload's, unless `declared`), payload, and a pad byte after an odd payload.
RiffBytes Chunk(std::string_view id, const RiffBytes& payload,
                std::optional<std::uint32_t> declared = {});
// "LIST" with its type and the chunks inside.
RiffBytes List(std::string_view type, std::initializer_list<RiffBytes> chunks);
// "RIFF" with its form type and the chunks inside.
RiffBytes Riff(std::string_view form, std::initializer_list<RiffBytes> chunks,
               std::optional<std::uint32_t> declared = {});

RiffBytes FmtChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                   std::uint16_t bits);
// A "smpl" chunk of 60 bytes with one loop from frame `start` to frame `end`.
RiffBytes SmplChunk(std::uint32_t start, std::uint32_t end);
RiffBytes Pcm16(const std::vector<std::int16_t>& samples);
RiffBytes Float32(const std::vector<float>& samples);

// A whole WAV file: "fmt ", then "data", with a "smpl" loop when given.
RiffBytes WavFile(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                  const RiffBytes& data,
                  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop = {});

}  // namespace quillon::test
