#pragma once
// The receiver a queue's reader pump hands each message to. Called on the queue's reader thread.

#include <cstdint>

namespace quillon {

class my_input_stream;

class interThreadQueUser {
 public:
  virtual ~interThreadQueUser() = default;
  // True when an object with `handle` took the message; false when none has that handle. The
  // stream holds exactly the payload: a receiver reads the fields of the ids it knows and leaves
  // the rest, which the pump skips either way (reads past the payload give zero bytes).
  virtual bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) = 0;
};

}  // namespace quillon
