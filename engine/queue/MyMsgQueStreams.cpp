/*
 * Binds typed streams to a queue: output goes straight to the queue's Write, while input counts
 * remaining_ down so that reads stop where the payload ends.
 */
#include "engine/queue/MyMsgQueStreams.h"

#include <algorithm>
#include <cstring>

#include "engine/queue/interThreadQue.h"
#include "engine/text/FourCC.h"

namespace quillon {

my_msg_que_output_stream::my_msg_que_output_stream(interThreadQue& queue, std::int32_t handle,
                                                   std::string_view id)
    : queue_(queue) {
  // Without an id nothing is written here, and the sender writes the header too.
  if (id.empty()) return;
  *this << handle << MakeFourCC(id);
}

void my_msg_que_output_stream::Write(const void* data, std::int32_t count) {
  queue_.Write(count, data);
}

my_msg_que_input_stream::my_msg_que_input_stream(InterThreadQueBase& source, std::int32_t length)
    : source_(source), remaining_(std::max<std::int32_t>(length, 0)) {}

void my_msg_que_input_stream::Read(void* data, std::int32_t count) {
  if (count <= 0) return;
  const std::int32_t n = std::min(count, remaining_);
  source_.Read(n, data);
  remaining_ -= n;
  // A 4-byte read with 1 byte left takes that byte and zeroes the other 3.
  if (count > n)
    std::memset(static_cast<std::uint8_t*>(data) + n, 0, static_cast<std::size_t>(count - n));
}

void my_msg_que_input_stream::SkipRest() {
  source_.Skip(remaining_);
  remaining_ = 0;
}

}  // namespace quillon
