#pragma once
// A writer that waits in a queue until its message fits, then writes its whole frame itself
// (DSP-side parameters are such clients), and the first-in first-out waiting list of one queue.
// Writer thread of the queue only.

#include <cstdint>

namespace quillon {

class my_output_stream;

class QueClient {
 public:
  // The payload byte count of the message the client wants to write now, at most `maxPayload`.
  // A client whose smallest message is larger returns that size; the queue then refuses it
  // (OnMessageRefused) instead of serving it.
  virtual std::int32_t MessageSize(std::int32_t maxPayload) = 0;
  // Writes the whole frame: int32 handle, int32 id, int32 `payloadSize`, then that many bytes.
  virtual void WriteMessage(my_output_stream& stream, std::int32_t payloadSize) = 0;
  // The message of `payloadSize` bytes can never be carried (the most is `maxPayload`): the
  // client has left the waiting list and must drop that message rather than queue it again,
  // and should say so (WriteRefusedValueMessageBox in QueMessages.h).
  virtual void OnMessageRefused(std::int32_t payloadSize, std::int32_t maxPayload) = 0;

  bool IsQueued() const { return queued_; }

 protected:
  ~QueClient() = default;

 private:
  friend class QueuedUsers;
  QueClient* next_ = nullptr;
  bool queued_ = false;
};

class QueuedUsers {
 public:
  // Appends the client unless it is already queued.
  void Append(QueClient* client);
  QueClient* Front() const { return head_; }
  QueClient* Back() const { return tail_; }
  // Unlinks the head and clears its queued mark.
  QueClient* PopFront();
  // Empties the list, clearing every queued mark.
  void Clear();
  bool IsEmpty() const { return head_ == nullptr; }

 private:
  QueClient* head_ = nullptr;
  QueClient* tail_ = nullptr;
};

}  // namespace quillon
