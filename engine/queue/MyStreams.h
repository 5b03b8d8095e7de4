#pragma once
// Typed byte streams for inter-thread message payloads and patch values. Encodings are native
// (little-endian) with no alignment: int32 and float as 4 bytes, bool as 1 byte, wide text as an
// int32 count of UTF-16 units then the units, a blob as an int32 byte count then the bytes.
// A stream belongs to one thread at a time.

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/module/MpBlob.h"

namespace quillon {

class my_output_stream {
 public:
  virtual ~my_output_stream() = default;
  virtual void Write(const void* data, std::int32_t count) = 0;

  template <typename T>
  my_output_stream& operator<<(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Write(&value, static_cast<std::int32_t>(sizeof(T)));
    return *this;
  }
  void WriteWstring(const std::u16string& text);
  void WriteBlob(const MpBlob& blob);
};

class my_input_stream {
 public:
  virtual ~my_input_stream() = default;
  // Reads exactly `count` bytes, or fewer (zero-filled) when the stream is exhausted.
  virtual void Read(void* data, std::int32_t count) = 0;
  // Bytes still readable in the current message; bounds counts read from the stream.
  virtual std::int32_t Remaining() const = 0;
  // Reads and drops up to `count` bytes (no more than remain); SkipRest drops all that remain.
  void Skip(std::int32_t count);
  void SkipRest() { Skip(Remaining()); }

  template <typename T>
  my_input_stream& operator>>(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Read(&value, static_cast<std::int32_t>(sizeof(T)));
    return *this;
  }
  // A count that is negative or larger than what remains gives an empty result and consumes
  // the rest of the message, so a damaged payload never overruns or allocates wildly.
  void ReadWstring(std::u16string& text);
  void ReadBlob(MpBlob& blob);
};

}  // namespace quillon
