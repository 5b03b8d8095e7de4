#pragma once
// Base of every DSP-side object that receives inter-thread messages by handle. The audio master's
// handle map finds the receiver; its message entry runs on the audio thread.

#include <cstdint>

namespace quillon {

class my_input_stream;

class dsp_msg_target {
 public:
  virtual ~dsp_msg_target() = default;
  // Reads the message payload from `stream`; the base ignores every message.
  virtual void OnMessage(std::int32_t id, my_input_stream& stream) {}

  std::int32_t Handle() const { return handle_; }
  void SetHandle(std::int32_t handle) { handle_ = handle; }

 private:
  std::int32_t handle_ = -1;
};

}  // namespace quillon
