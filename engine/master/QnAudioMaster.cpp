#include "engine/master/QnAudioMaster.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/master/IQnShellDsp.h"
#include "engine/master/SharedTables.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/module/ug_base.h"
#include "platform/dsp/AudioPath.h"
#include "platform/dsp/DenormalGuard.h"
#include "platform/files/Files.h"

namespace quillon {
namespace {

constexpr std::int32_t kTimeInfoClientsReserved = 8;
const std::u16string kPoolExhaustedText =
    u"The audio engine ran out of room for events: some changes were lost. The patch may be too "
    u"large for its polyphony.";
const std::u16string kProcessFailureText =
    u"The audio engine met an error and outputs silence. Please save your work and reload the "
    u"plug-in.";

}  // namespace

QnAudioMaster::QnAudioMaster(float sampleRate, IQnShellDsp* shell, std::int32_t eventCapacity)
    : events_(eventCapacity), shell_(shell), sampleRate_(sampleRate), serial_([] {
        static std::atomic<std::uint64_t> engines{0};
        return engines.fetch_add(1, std::memory_order_relaxed) + 1;
      }()) {
  SetAudioMaster(this);
  timeInfo_.tempo = 120.0;
  handleMap_[kEngineHandle] = this;
  SetHandle(kEngineHandle);
  timeInfoClients_.reserve(kTimeInfoClientsReserved);
}

QnAudioMaster::~QnAudioMaster() {
  running_.store(false);
  // Modules give their events back to the pool, so the graph goes before the pool.
  DeleteTopContainer();
  ClearEvents();
}

std::int32_t QnAudioMaster::BlockSizeFor(std::int32_t n) {
  if (n < 1) return kDefaultBlockSize;
  if (n < 96) return n;
  const std::int32_t q = n / 96;
  std::int32_t k = q;
  while (n % k != 0) --k;
  std::int32_t chosen = n / k;
  const std::int32_t limit = std::max(192 - chosen, 30);
  const std::int32_t upper = n / limit;
  for (k = q + 1; k < upper; ++k) {
    if (n % k == 0) {
      chosen = n / k;
      break;
    }
  }
  return chosen;
}

std::int32_t QnAudioMaster::Start() {
  platform::DenormalGuard denormals;
  SetAudioMaster(this);
  SetClock(0);
  sampleClock_ = blockStartClock_ = subBlockEndClock_ = 0;
  pending_.store(false);
  runList().Clear();
  if (ug_base* top = TopContainer()) {
    top->SetAudioMaster(this);
    // The pool is sized here, where the whole graph is known and allocating is allowed.
    EventDemand demand{EventPool::kDefaultEvents, 2};
    top->CountEventDemand(demand);
    events_.Provide(demand);
    top->Open();
  }
  return 0;
}

std::int32_t QnAudioMaster::BlockPosition() {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(sampleClock_) -
                                   static_cast<std::uint32_t>(blockStartClock_));
}

QUILLON_AUDIO_PATH bool QnAudioMaster::Process(std::int32_t count) noexcept {
  platform::DenormalGuard denormals;
  try {
    RunHostBlock(count);
    return true;
  } catch (...) {
    // Anything thrown below would otherwise terminate the host.
    if (!failureReported_) {
      failureReported_ = true;
      shell_->MessageBoxFromDsp(kProcessFailureText, kMessageBoxIconError);
    }
    return false;
  }
}

QUILLON_AUDIO_PATH void QnAudioMaster::RunHostBlock(std::int32_t count) {
  if (pending_.load(std::memory_order_acquire)) HandlePendingRequests();
  // The host's changes from the block's first sample, in the order they were made: what the
  // document's side sent so far, then the ring's (the host's other threads), each newer than what
  // the queue held for it (a value the queue took later drops the ring's). The ring itself is
  // checked, so changes queued before the engine ran are applied too.
  if (IsRunning() &&
      (takeQueue_.exchange(false, std::memory_order_acq_rel) || parameterRing_.HasEntries())) {
    PumpGuiMessages();
    ApplyQueuedParameters();
  }
  hostBlockStartClock_ = sampleClock_;
  std::int32_t remaining = count;
  while (remaining > 0) {
    std::int64_t room = blockStartClock_ + blockSize_ - sampleClock_;
    if (room <= 0) {  // a new internal block begins; module buffers restart at position 0
      blockStartClock_ = sampleClock_;
      room = blockSize_;
    }
    const auto m = static_cast<std::int32_t>(std::min<std::int64_t>(remaining, room));
    RunSubBlock(m);
    remaining -= m;
  }
  if (events_.Failures() > 0 && !poolReported_) {
    poolReported_ = true;
    shell_->MessageBoxFromDsp(kPoolExhaustedText, kMessageBoxIconError);
  }
}

QUILLON_AUDIO_PATH void QnAudioMaster::RunSubBlock(std::int32_t count) {
  subBlockEndClock_ = sampleClock_ + count;
  const std::int32_t position = BlockPosition();
  const ModuleSkipList& list = RunList();
  for (EventProcessor* module = list.First(); module;) {
    RunModule(module, position, count);
    // Read after the call: a module may leave the list during it and keeps its next link.
    module = list.Next(module);
  }
  sampleClock_ += count;
}

void QnAudioMaster::HandlePendingRequests() {
  pending_.store(false, std::memory_order_relaxed);
  if (fadeRequest_.exchange(false, std::memory_order_acq_rel)) shell_->StartOutputFade(true);
}

void QnAudioMaster::ApplyQueuedParameters() {
  while (QueuedParameter* object = parameterRing_.Pop()) object->ApplyQueued(*this);
}

bool QnAudioMaster::QueueParameter(QueuedParameter* object) { return parameterRing_.Push(object); }

void QnAudioMaster::RequestFade() {
  fadeRequest_.store(true, std::memory_order_release);
  pending_.store(true, std::memory_order_release);
}

bool QnAudioMaster::OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) {
  dsp_msg_target* target = HandleToObject(handle);
  if (!target) return false;
  target->OnMessage(id, stream);
  return true;
}

void QnAudioMaster::RegisterHandle(dsp_msg_target* object, std::int32_t handle) {
  handleMap_.emplace(handle, object);
  object->SetHandle(handle);
}

std::int32_t QnAudioMaster::AllocateHandle(dsp_msg_target* object) {
  const std::int32_t handle = nextHandle_--;
  RegisterHandle(object, handle);
  return handle;
}

dsp_msg_target* QnAudioMaster::HandleToObject(std::int32_t handle) {
  const auto it = handleMap_.find(handle);
  return it == handleMap_.end() ? nullptr : it->second;
}

LookupTable* QnAudioMaster::AllocateSharedTable(const std::u16string& name, std::int32_t rateKey,
                                                std::int32_t size, bool integer, bool create,
                                                bool allInstances) {
  const IQnShellDsp* scope = allInstances ? nullptr : shell_;
  return SharedTables::Instance().Allocate(name, rateKey, scope, size, integer, create);
}

void QnAudioMaster::PumpGuiMessages() { shell_->ServiceGuiToDspQueue(); }

const HostTimeInfo* QnAudioMaster::GetTimeInfo(std::int32_t filter) {
  const HostTimeInfo* host = shell_->GetHostTimeInfo(filter | kTimePpqPosValid | kTimeBarsValid);
  if (!host) return nullptr;
  // The host's record describes the host block; this internal block starts `delta` later.
  const auto delta = static_cast<double>(blockStartClock_ - hostBlockStartClock_);
  timeInfo_ = *host;
  const double clocksPerSample = timeInfo_.tempo * 24.0 / (sampleRate_ * 60.0);
  const double clockPos = timeInfo_.ppqPos * 24.0 + clocksPerSample * delta;
  timeInfo_.samplePos += delta;
  if (!(filter & kTimePpqPosValid)) return &timeInfo_;
  if (timeInfo_.flags & kTimeTransportPlaying) {
    timeInfo_.ppqPos = clockPos / 24.0;
    if (filter & kTimeBarsValid) timeInfo_.barStartPos = std::floor(timeInfo_.ppqPos);
    // A host may report tempo 0: no clock then.
    const double toNext =
        clocksPerSample > 0 ? (std::floor(clockPos) - clockPos) / clocksPerSample : 0.0;
    timeInfo_.samplesToNextClock = static_cast<std::int32_t>(
        std::clamp(toNext, double{std::numeric_limits<std::int32_t>::min()}, 0.0));
  }
  timeInfo_.flags |= kTimePpqPosValid;
  return &timeInfo_;
}

void QnAudioMaster::RegisterTimeInfoClient(HostTimeInfoClient* client) {
  timeInfoClients_.push_back(client);
  shell_->RequestTimeInfo();
}

void QnAudioMaster::UpdateTimeInfoClients(const HostTimeInfo& info) {
  // Called by the plug-in before Process, outside its guard.
  platform::DenormalGuard denormals;
  for (HostTimeInfoClient* client : timeInfoClients_) client->OnHostTimeInfo(info);
}

std::intptr_t QnAudioMaster::CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                      void* ptr, float option) {
  return shell_->CallHost(opcode, index, value, ptr, option);
}

void QnAudioMaster::WriteAppMessage(std::int32_t id) {
  WriteEmptyMessage(shell_->GetDspToGuiStream(), kEngineHandle, id);
}

// The fade starts at the next block, not when a tick reads "rest": where the new engine takes over
// then follows from the blocks alone.
void QnAudioMaster::RequestRestart() {
  if (!IsRunning()) return;
  WriteAppMessage(kMsgRestart);
  restartFade_ = true;
  RequestFade();
}

void QnAudioMaster::OnFadeOutComplete() {
  shell_->OnFadeOutComplete();
  WriteAppMessage(kMsgFadeDone);
}

void QnAudioMaster::RequestStop() { WriteAppMessage(kMsgStop); }

bool QnAudioMaster::OpenResolvedFile(platform::File& file, const std::u16string& name,
                                     const std::u16string& extension, platform::FileMode mode) {
  std::filesystem::path path = platform::NativePath(shell_->ResolveFilename(name, extension));
  if (mode == platform::FileMode::read) path = platform::FindIgnoringCase(path).value_or(path);
  return file.Open(path, mode);
}

}  // namespace quillon
