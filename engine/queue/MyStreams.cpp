#include "engine/queue/MyStreams.h"

#include <vector>

namespace quillon {

void my_output_stream::WriteWstring(const std::u16string& text) {
  const auto count = static_cast<std::int32_t>(text.size());
  *this << count;
  Write(text.data(), count * 2);
}

void my_output_stream::WriteBlob(const MpBlob& blob) {
  *this << blob.GetSize();
  Write(blob.GetData(), blob.GetSize());
}

namespace {
void skipRest(my_input_stream& in) {
  std::uint8_t scratch[64];
  while (in.Remaining() > 0) {
    const std::int32_t n = in.Remaining() < 64 ? in.Remaining() : 64;
    in.Read(scratch, n);
  }
}
}  // namespace

void my_input_stream::ReadWstring(std::u16string& text) {
  std::int32_t count = 0;
  *this >> count;
  if (count < 0 || count > Remaining() / 2) {
    text.clear();
    skipRest(*this);
    return;
  }
  text.resize(static_cast<std::size_t>(count));
  Read(text.data(), count * 2);
}

void my_input_stream::ReadBlob(MpBlob& blob) {
  std::int32_t size = 0;
  *this >> size;
  if (size < 0 || size > Remaining()) {
    blob.Assign(nullptr, 0);
    skipRest(*this);
    return;
  }
  std::vector<std::uint8_t> temp(static_cast<std::size_t>(size));
  Read(temp.data(), size);
  blob.Assign(temp.data(), size);
}

}  // namespace quillon
