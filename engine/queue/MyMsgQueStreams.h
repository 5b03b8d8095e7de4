#pragma once
// Streams bound to a queue. The output stream appends to an interThreadQue without publishing:
// the sender writes a whole frame and then calls the queue's Publish(), so the reader never sees
// part of it. The input stream reads one message's payload and never past it: reads beyond the
// payload give zero bytes, and SkipRest() drops what the receiver left, so a receiver that reads
// too little or too much cannot desynchronise the queue.
// Output: the queue's writer thread. Input: the queue's reader thread.

#include <cstdint>
#include <string_view>

#include "engine/queue/MyStreams.h"

namespace quillon {

class InterThreadQueBase;
class interThreadQue;

class my_msg_que_output_stream final : public my_output_stream {
 public:
  // With an id, writes the int32 handle and the int32 MakeFourCC(id) at once; the sender then
  // writes the int32 payload length and the payload, and publishes the queue.
  my_msg_que_output_stream(interThreadQue& queue, std::int32_t handle, std::string_view id = {});
  void Write(const void* data, std::int32_t count) override;

 private:
  interThreadQue& queue_;
};

class my_msg_que_input_stream final : public my_input_stream {
 public:
  // `length` bytes of `source` form the payload; the caller has checked that they are there.
  my_msg_que_input_stream(InterThreadQueBase& source, std::int32_t length);
  void Read(void* data, std::int32_t count) override;
  std::int32_t Remaining() const override { return remaining_; }
  // Drops the unread rest of the payload.
  void SkipRest();

 private:
  InterThreadQueBase& source_;
  std::int32_t remaining_;
};

}  // namespace quillon
