#include "plugin/app/DspMessageLog.h"

#include "engine/queue/QueMessages.h"
#include "platform/gui/MessageBox.h"

namespace quillon {

DspMessageLog::DspMessageLog(std::set<std::u16string>& recorded) : recorded_(recorded) {
  platform::PollingWorker::Instance().Add(this);
}

DspMessageLog::~DspMessageLog() {
  platform::PollingWorker::Instance().Remove(this);
  Poll();
}

bool DspMessageLog::Write(TextPieces text, std::int32_t flags) {
  ring_.ServiceWaitingClients();
  const std::int32_t dropped = ring_.DroppedCount();
  WriteMessageBoxMessage(ring_.PublishingStream(), text, flags);
  return ring_.DroppedCount() == dropped;
}

bool DspMessageLog::Poll() {
  ring_.ReadAndDispatch(*this);
  return true;
}

bool DspMessageLog::OnQueMessage(std::int32_t, std::int32_t id, my_input_stream& stream) {
  if (id != kMsgMessageBox) return true;
  const MessageBoxRequest box = ReadMessageBoxMessage(stream);
  if (recorded_.insert(box.text).second)
    platform::LogMessageBoxText(box.text, static_cast<std::uint32_t>(box.flags));
  return true;
}

}  // namespace quillon
