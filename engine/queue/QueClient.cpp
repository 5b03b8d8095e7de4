/*
 * Links waiting clients through their own next_ field, so queueing allocates nothing and a client
 * can wait in only one list at a time.
 */
#include "engine/queue/QueClient.h"

namespace quillon {

void QueuedUsers::Append(QueClient* client) {
  if (client->queued_) return;
  client->queued_ = true;
  client->next_ = nullptr;
  if (tail_)
    tail_->next_ = client;
  else
    head_ = client;
  tail_ = client;
}

QueClient* QueuedUsers::PopFront() {
  QueClient* client = head_;
  if (!client) return nullptr;
  head_ = client->next_;
  // Otherwise the next Append would link behind the removed client.
  if (!head_) tail_ = nullptr;
  client->next_ = nullptr;
  client->queued_ = false;
  return client;
}

void QueuedUsers::Clear() {
  while (PopFront()) {
  }
}

}  // namespace quillon
