#pragma once
// Bit, byte-order and sample-time helpers. Reentrant, any thread (the audio thread included:
// nothing here allocates).

#include <cstdint>

namespace quillon {

// Sets (on) or clears the `mask` bits of `word`; true when the word did not change.
bool SetFlagBits(std::int32_t& word, std::int32_t mask, bool on);

// True for a non-zero float whose exponent bits are all zero (a subnormal value).
bool IsDenormal(float value);

// Reverses the byte order of each of `count` words in place (big-endian file fields on this
// little-endian platform). A null pointer or a count below 1 does nothing.
void BigEndianToHost32(std::int32_t* words, std::int32_t count);

// (ms / 1000) x rate + ((ms % 1000) x rate) / 1000, truncating, without intermediate overflow.
std::int64_t MillisecondsToSamples(std::int32_t milliseconds, std::int32_t sampleRate);
// (count / rate) x 1000 + ((count % rate) x 1000 + rate / 2) / rate: rounded to the nearest
// millisecond. A sample rate below 1 gives 0.
std::int64_t SamplesToMilliseconds(std::int64_t sampleCount, std::int32_t sampleRate);

}  // namespace quillon
