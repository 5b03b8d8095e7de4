#pragma once
// The message log's road for texts the audio thread tells the user ("mbox"): they reach the GUI
// only at its next tick, which a host rendering offline may never give, so they are also put on
// record (standard error and messages.log) from the process's polling worker, each text once.
// The audio thread writes into a ring of its own that only the worker reads; it allocates nothing,
// and wakes the worker only when it sleeps: a log with nothing written costs the worker no poll.
//
// Threads: made and destroyed on the GUI thread (with the engine), Write on the audio thread,
// Poll on the worker; the destructor records what is left.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "engine/queue/interThreadQue.h"
#include "engine/queue/QueMessages.h"
#include "engine/queue/interThreadQueUser.h"
#include "platform/threads/PollingWorker.h"

namespace quillon {

class DspMessageLog final : public platform::PollingWorker::Client, private interThreadQueUser {
 public:
  static constexpr std::int32_t kRingSize = 8192;
  static constexpr std::int32_t kOverflowLimit = 16384;

  // `recorded`: the texts on record already; the worker adds to it while this log exists, and
  // it outlives the log, so that a text is recorded once per plug-in instance across engines.
  explicit DspMessageLog(std::set<std::u16string>& recorded);
  ~DspMessageLog() override;
  DspMessageLog(const DspMessageLog&) = delete;
  DspMessageLog& operator=(const DspMessageLog&) = delete;

  // (audio) False when there was no room: the text was not recorded here.
  bool Write(TextPieces text, std::int32_t flags);
  // (worker) Records every text written so far.
  bool Poll() override;
  // (worker) Until woken, unless a text came after the last Poll began.
  std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) override;

 private:
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override;

  interThreadQue ring_{kRingSize, kOverflowLimit};
  std::atomic<std::uint32_t> writes_{0};  // raised by each Write once its text is published
  std::uint32_t polledWrites_ = 0;        // worker: as many as the last Poll began after
  std::set<std::u16string>& recorded_;    // worker only while this log exists
};

}  // namespace quillon
