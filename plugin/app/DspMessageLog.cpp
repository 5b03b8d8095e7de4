/*
 * Carries message texts from the audio thread through a ring to the polling worker, which logs
 * each one not yet in the shared set. A write publishes its text, raises a counter and wakes the
 * worker; the worker compares that counter with the value it last noted to choose between polling
 * again and sleeping.
 */
#include "plugin/app/DspMessageLog.h"

#include "engine/queue/QueMessages.h"
#include "platform/gui/MessageBox.h"

namespace quillon {

DspMessageLog::DspMessageLog(std::set<std::u16string>& recorded) : recorded_(recorded) {
  platform::PollingWorker::Instance().Add(this);
}

DspMessageLog::~DspMessageLog() {
  platform::PollingWorker::Instance().Remove(this);
  // Picks up texts the worker had not read before it let go of this client.
  Poll();
}

bool DspMessageLog::Write(TextPieces text, std::int32_t flags) {
  ring_.ServiceWaitingClients();
  const std::int32_t dropped = ring_.DroppedCount();
  WriteMessageBoxMessage(ring_.PublishingStream(), text, flags);
  writes_.fetch_add(1, std::memory_order_release);
  platform::PollingWorker::Instance().WakeIfAsleep();
  return ring_.DroppedCount() == dropped;
}

bool DspMessageLog::Poll() {
  // Noted before the ring is read: a text arriving during the read leaves the counts unequal, so
  // another poll follows.
  polledWrites_ = writes_.load(std::memory_order_acquire);
  ring_.ReadAndDispatch(*this);
  return true;
}

std::chrono::milliseconds DspMessageLog::NextPoll(std::chrono::milliseconds interval) {
  // Bytes left in the ring's overflow move on with the next Write, which wakes the worker.
  return writes_.load(std::memory_order_acquire) != polledWrites_
             ? interval
             : platform::PollingWorker::kUntilWoken;
}

bool DspMessageLog::OnQueMessage(std::int32_t, std::int32_t id, my_input_stream& stream) {
  if (id != kMsgMessageBox) return true;
  const MessageBoxRequest box = ReadMessageBoxMessage(stream);
  if (recorded_.insert(box.text).second)
    platform::LogMessageBoxText(box.text, static_cast<std::uint32_t>(box.flags));
  return true;
}

}  // namespace quillon
