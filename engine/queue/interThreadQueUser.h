#pragma once
// The receiver a queue's reader pump hands each message to. Called on the queue's reader thread.

#include <cstdint>

namespace quillon {

class my_input_stream;

class interThreadQueUser {
 public:
  virtual ~interThreadQueUser() = default;
  // True when an object with `handle` took the message and read exactly its payload; false
  // leaves the payload for the queue to skip.
  virtual bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) = 0;
};

}  // namespace quillon
