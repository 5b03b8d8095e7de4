#pragma once
// The engine of one plug-in instance. The application creates it with the sample rate, sets its
// internal block length from the host's block size, hands it the graph, starts it and calls
// Process once per host block on the audio thread. It runs each host block as sub-blocks that
// never cross an internal block boundary, keeps the sample clocks, applies host parameter changes
// queued from other threads, routes queue messages by handle and relays time info, restart, fade
// and stop requests to the shell.
//
// Threads: construction, ChooseBlockSize, Start, SetRunning, RequestFade and destruction on the
// GUI thread while the audio thread stays out; QueueParameter and TakeQueueAtNextBlock from any
// thread; everything else on the audio thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/master/AudioMasterBase.h"
#include "engine/events/EventPool.h"
#include "engine/events/EventProcessor.h"
#include "engine/master/HostParameterRing.h"
#include "engine/queue/interThreadQueUser.h"

namespace quillon {

class QnAudioMaster : public EventProcessor, public interThreadQueUser, public AudioMasterBase {
 public:
  static constexpr std::int32_t kEngineHandle = -4;
  static constexpr std::int32_t kFirstEngineHandle = -20;
  static constexpr std::int32_t kDefaultBlockSize = 96;

  QnAudioMaster(float sampleRate, IQnShellDsp* shell,
                std::int32_t eventCapacity = EventPool::kDefaultEvents);
  ~QnAudioMaster() override;

  // The internal block length for a host block size: near 96 samples and dividing it (a size
  // below 1 gives 96).
  static std::int32_t BlockSizeFor(std::int32_t hostBlockSize);
  void ChooseBlockSize(std::int32_t hostBlockSize) { blockSize_ = BlockSizeFor(hostBlockSize); }
  // Resets the clocks and the run list, then opens the top structure. Returns 0.
  std::int32_t Start();

  // Runs one host block of `count` samples. Denormals are flushed for the call. False when
  // something below threw: the caller then outputs silence for the block (the user is told once).
  using EventProcessor::Process;
  bool Process(std::int32_t count) noexcept;
  // Denormals are flushed for the call.
  void UpdateTimeInfoClients(const HostTimeInfo& info);
  // A module hit a fatal error: posts "stop" to the application, which fades out and stops the
  // engine on the GUI thread. Never waits.
  void RequestStop() override;

  // Any thread. Queues a host parameter change for the first block that runs. False when the ring
  // is full: the object is then not queued, and a caller that marks its object as queued must
  // clear that mark, so that its next change tries again.
  [[nodiscard]] bool QueueParameter(QueuedParameter* object);
  // Any thread: the next block takes the GUI-to-DSP queue at its start (a host change sent there
  // sounds from its first sample). Blocks whose start finds host changes in the ring do so too,
  // before applying them, so that they come after what was queued before them.
  void TakeQueueAtNextBlock() { takeQueue_.store(true, std::memory_order_release); }
  // A number no other engine of this process has had: what the audio thread keeps of this one
  // (a handle's object) is known for this one's.
  std::uint64_t Serial() const { return serial_; }
  // Any thread: the output fades out at the start of the next block.
  void RequestFade();
  // Audio thread: the fade under way is a restart's (RequestRestart).
  bool RestartFading() const { return restartFade_; }
  void SetRunning(bool running) { running_.store(running, std::memory_order_release); }
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }

  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override;

  float SampleRate() override { return sampleRate_; }
  std::int32_t BlockSize() override { return blockSize_; }
  std::int64_t SampleClock() override { return sampleClock_; }
  std::int32_t BlockPosition() override;
  std::int64_t SubBlockEndClock() override { return subBlockEndClock_; }
  std::int64_t BlockStartClock() override { return blockStartClock_; }
  void RegisterHandle(dsp_msg_target* object, std::int32_t handle) override;
  std::int32_t AllocateHandle(dsp_msg_target* object) override;
  dsp_msg_target* HandleToObject(std::int32_t handle) override;
  IQnShellDsp* Shell() override { return shell_; }
  LookupTable* AllocateSharedTable(const std::u16string& name, std::int32_t rateKey,
                                   std::int32_t size, bool integer, bool create,
                                   bool allInstances) override;
  void PumpGuiMessages() override;
  const HostTimeInfo* GetTimeInfo(std::int32_t filter) override;
  void RegisterTimeInfoClient(HostTimeInfoClient* client) override;
  std::int64_t TranslateTime(ug_base* structure, std::int64_t time) override { return time; }
  std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                         float option) override;
  void RequestRestart() override;
  void OnFadeOutComplete() override;
  bool OpenResolvedFile(platform::File& file, const std::u16string& name,
                        const std::u16string& extension, platform::FileMode mode) override;
  EventPool& Events() override { return events_; }

 private:
  void RunHostBlock(std::int32_t count);
  void HandlePendingRequests();
  void ApplyQueuedParameters();
  void RunSubBlock(std::int32_t count);
  void WriteAppMessage(std::int32_t id);

  EventPool events_;
  std::int64_t sampleClock_ = 0;
  std::int64_t blockStartClock_ = 0;
  std::int64_t subBlockEndClock_ = 0;
  std::int64_t hostBlockStartClock_ = 0;
  std::atomic<bool> pending_{false};
  std::atomic<bool> fadeRequest_{false};
  std::atomic<bool> takeQueue_{false};
  std::atomic<bool> running_{false};
  bool failureReported_ = false;
  bool poolReported_ = false;
  bool restartFade_ = false;
  HostParameterRing parameterRing_;
  IQnShellDsp* shell_;
  HostTimeInfo timeInfo_;
  std::int32_t blockSize_ = kDefaultBlockSize;
  float sampleRate_;
  const std::uint64_t serial_;
  std::map<std::int32_t, dsp_msg_target*> handleMap_;
  std::int32_t nextHandle_ = kFirstEngineHandle;
  std::vector<HostTimeInfoClient*> timeInfoClients_;
};

}  // namespace quillon
