#pragma once
// A GUI-side receiver of DSP-to-GUI messages: the application's queue pump finds it by its handle
// in the document's handle registry and hands it the message id and the payload. GUI thread only.

#include <cstdint>

#include "engine/handles/UniqueSnowflake.h"

namespace quillon {

class my_input_stream;

class ui_msg_target : public UniqueSnowflake {
 public:
  // The stream holds exactly the payload; fields the receiver does not read are skipped.
  virtual void OnQueMessage(std::int32_t id, my_input_stream& stream) = 0;
};

}  // namespace quillon
