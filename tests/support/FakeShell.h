#pragma once
// Test stand-in for the application's engine services, with the application's two real queues:
// what the engine writes to the DSP-to-GUI queue is read back as frames, messages posted "from
// the GUI" reach the engine when it services the GUI-to-DSP queue; host time info comes from a
// settable record and every other request is recorded. Single-threaded: the test drives both
// sides.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/master/IQnShellDsp.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/interThreadQue.h"

namespace quillon {
class interThreadQueUser;
}

namespace quillon::test {

struct GuiMessage {
  std::int32_t handle;
  std::int32_t id;
  std::vector<std::uint8_t> payload;
};

class FakeShell : public IQnShellDsp {
 public:
  // DSP-to-GUI side: the complete messages written so far, read from the queue.
  std::vector<GuiMessage> TakeGuiMessages();
  interThreadQue& DspToGuiQueue() { return toGui_; }

  // GUI-to-DSP side: messages handed to `user` at the next ServiceGuiToDspQueue.
  void SetQueueUser(interThreadQueUser* user) { queueUser_ = user; }
  void PostToDsp(std::int32_t handle, std::int32_t id, std::vector<std::uint8_t> payload);
  // The queue itself, for a GUI-side writer (a document) to publish into.
  interThreadQue& GuiToDspQueue() { return toDsp_; }
  // Messages no receiver took (the queue skipped them).
  std::int32_t UnclaimedMessages() const { return unclaimed_; }

  void SetHostTimeInfo(std::optional<HostTimeInfo> info) { hostTimeInfo_ = std::move(info); }
  std::optional<std::int32_t> LastTimeInfoFilter() const { return lastTimeInfoFilter_; }
  void SetDataFolder(std::u16string folder) { dataFolder_ = std::move(folder); }

  bool offline = false;  // RendersOffline's answer
  std::int32_t timeInfoRequests = 0;
  std::int32_t restartRequests = 0;
  std::int32_t stopsForRestart = 0;
  std::int32_t fadeOutCompletions = 0;
  std::vector<bool> fadesStarted;       // true: fade out
  std::vector<std::int32_t> hostCalls;  // opcodes

  my_output_stream& GetDspToGuiStream() override { return toGui_.PublishingStream(); }
  void ServiceGuiToDspQueue() override;
  void AddWaitingDspWriter(QueClient* client, bool immediate) override {
    toGui_.AddWaitingClient(client, immediate);
  }
  void RequestTimeInfo() override { ++timeInfoRequests; }
  bool RendersOffline() const override { return offline; }
  std::u16string ResolveFilename(const std::u16string& name,
                                 const std::u16string& extension) override;
  std::u16string GetPluginDataFolder() override { return dataFolder_; }
  void GetHostStrings(std::u16string& vendor, std::u16string& second) override;
  void RequestRestart() override { ++restartRequests; }
  void StopForRestart() override { ++stopsForRestart; }
  const HostTimeInfo* GetHostTimeInfo(std::int32_t filter) override;
  std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                         float option) override;
  void StartOutputFade(bool fadeOut) override { fadesStarted.push_back(fadeOut); }
  void OnFadeOutComplete() override { ++fadeOutCompletions; }
  platform::StartRateLimit& ProcessStarts() override { return processStarts_; }

 private:
  interThreadQue toGui_{interThreadQue::kDspToGuiRingSize, interThreadQue::kDspToGuiOverflowLimit};
  interThreadQue toDsp_{interThreadQue::kGuiToDspRingSize};
  interThreadQueUser* queueUser_ = nullptr;
  std::int32_t unclaimed_ = 0;
  std::optional<HostTimeInfo> hostTimeInfo_;
  std::optional<std::int32_t> lastTimeInfoFilter_;
  std::u16string dataFolder_ = u"/tmp/quillon-data/";
  platform::StartRateLimit processStarts_{platform::kProcessStartsPerSecond};
};

}  // namespace quillon::test
