// Bytes as a stream of patch values (the form presets, chunks and queued messages carry), read
// into fixed- and variable-size storages for programs the stream names, and as the text forms of
// every value type, Base64 included. A value read back is written out and must read back alike;
// Base64 that decodes must encode and decode to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/patch/Base64.h"
#include "engine/patch/PatchStorage.h"
#include "engine/patch/PatchValue.h"
#include "engine/queue/MyStreams.h"

namespace {

using namespace quillon;

class Source final : public my_input_stream {
 public:
  Source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void Read(void* out, std::int32_t count) override {
    if (count <= 0) return;
    const std::int32_t n = std::min(count, Remaining());
    if (n > 0) std::memcpy(out, data_ + at_, static_cast<std::size_t>(n));
    std::memset(static_cast<std::uint8_t*>(out) + n, 0, static_cast<std::size_t>(count - n));
    at_ += static_cast<std::size_t>(n);
  }
  std::int32_t Remaining() const override { return static_cast<std::int32_t>(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class Sink final : public my_output_stream {
 public:
  void Write(const void* data, std::int32_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
  }
  std::vector<std::uint8_t> bytes;
};

// Reads values for the programs the stream names until it runs dry; each stored value must
// survive a write and a read into a fresh storage.
void ReadValues(PatchStorageBase& storage, PatchStorageBase& fresh, my_input_stream& in) {
  for (int guard = 0; guard < 256 && in.Remaining() > 0; ++guard) {
    std::uint8_t program = 0;
    in >> program;
    if (!storage.ReadValue(in, program)) continue;
    Sink out;
    if (!storage.WriteValue(out, program)) std::abort();
    Source back(out.bytes.data(), out.bytes.size());
    if (!fresh.ReadValue(back, program) || fresh.GetSize(program) != storage.GetSize(program) ||
        std::memcmp(fresh.GetData(program), storage.GetData(program),
                    static_cast<std::size_t>(storage.GetSize(program))) != 0)
      std::abort();
  }
}

template <typename T>
void ParseAll(std::string_view utf8, std::u16string_view wide) {
  T value{};
  ParseUtf8(utf8, value);
  (void)ToUtf8Text(value);
  ParseWide(wide, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    PatchStorageFixedSize fixed(128, 4), freshFixed(128, 4);
    Source in(data, size);
    ReadValues(fixed, freshFixed, in);
    PatchStorageVariableSize variable(128), freshVariable(128);
    Source again(data, size);
    ReadValues(variable, freshVariable, again);
    variable.Resize(3);
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::u16string wide = WstringFromRaw(data, static_cast<std::int32_t>(size));
  ParseAll<float>(text, wide);
  ParseAll<std::int32_t>(text, wide);
  ParseAll<bool>(text, wide);
  ParseAll<std::u16string>(text, wide);
  ParseAll<MpBlob>(text, wide);
  double number = 0;
  ParseWide(wide, number);
  if (const auto decoded = Base64Decode(text)) {
    const std::string encoded =
        Base64Encode(decoded->data(), static_cast<std::int32_t>(decoded->size()));
    const auto again = Base64Decode(encoded);
    if (!again || *again != *decoded) std::abort();
  }
  return 0;
}
