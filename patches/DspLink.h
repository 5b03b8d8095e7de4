#pragma once
// Writing one message to a structure's DSP side: the whole frame goes into the GUI-to-DSP queue,
// then the queue is published, so the audio thread never sees part of it. Without an owner or an
// engine nothing is written. The thread holding the document (the queue's writer).

#include "engine/queue/MyMsgQueStreams.h"
#include "engine/queue/interThreadQue.h"
#include "patches/IPatchOwner.h"

namespace quillon {

// `write` (my_output_stream&) writes the frame: header and payload.
template <typename Write>
void SendToDsp(IPatchOwner* owner, Write&& write) {
  if (!owner) return;
  interThreadQue* queue = owner->GetDspQueue();
  if (!queue) return;
  my_msg_que_output_stream out(*queue, 0);
  write(static_cast<my_output_stream&>(out));
  queue->Publish();
}

}  // namespace quillon
