#include "plugin/app/CQuillonAppBase.h"

#include <algorithm>
#include <utility>

#include "document/docob/ui_msg_target.h"
#include "engine/handles/HandleRegistry.h"
#include "engine/master/QnAudioMaster.h"
#include "engine/queue/QueMessages.h"
#include "platform/files/MessageLog.h"
#include "platform/files/ModulePath.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "platform/timer/TimerPump.h"
#include "platform/timer/TimerThread.h"
#include "registry/ModuleFactory.h"

namespace quillon {

CQuillonAppBase::CQuillonAppBase(std::filesystem::path libraryPath)
    : speaker_(std::make_shared<platform::MessageBoxSpeaker>(
          platform::Utf8ToUtf16(libraryPath.stem().string()))),
      libraryPath_(std::move(libraryPath)),
      guiThread_(std::this_thread::get_id()),
      moduleRegistry_(&ModuleFactory::Instance()),
      fileTypes_(platform::Utf8ToUtf16(platform::DataFolderFor(libraryPath_).string())) {
  SetInterval(kTimerIntervalMs);
  SetSampleRate(sampleRate_);
  // A log trim a crash cut short left its temporary file: the log itself is whole.
  platform::RemoveMessageLogLeftovers(platform::MessageLogPath());
}

CQuillonAppBase::~CQuillonAppBase() { StopTicks(); }

void CQuillonAppBase::StartOwnTicks() { platform::TimerThread().Add(&unattended_); }

void CQuillonAppBase::EnableOwnTicks() {
  ownTicksOn_.store(true, std::memory_order_relaxed);
  WantTick();
}

void CQuillonAppBase::WantTick() {
  tickWanted_.store(true);
  if (ownTicksOn_.load(std::memory_order_relaxed)) platform::TimerThread().WakeIfAsleep();
}

void CQuillonAppBase::WantTickNow() {
  tickWanted_.store(true);
  if (ownTicksOn_.load(std::memory_order_relaxed)) platform::TimerThread().Wake();
}

void CQuillonAppBase::SetSampleRate(float rate) {
  sampleRate_ = rate;
  wakeFrames_.store(static_cast<std::int64_t>(rate * kWakeAfterMs / 1000.0f) + 1,
                    std::memory_order_relaxed);
}

// The timer's thread, asleep while a host ticked this instance or nothing waited, ticks it once
// blocks left work and played kWakeAfterMs of sound since the last tick (a host that idles ticks
// sooner; after its own tick the timer looks again by itself): a system call when that changes
// only, never while ticks follow the blocks.
void CQuillonAppBase::OnBlockRan(std::int32_t frames) {
  const std::int64_t played = framesPlayed_.load(std::memory_order_relaxed) + frames;
  framesPlayed_.store(played, std::memory_order_relaxed);
  if (played - framesAtTick_.load(std::memory_order_relaxed) <
      wakeFrames_.load(std::memory_order_relaxed))
    return;
  if (toGui_.IsEmpty() && toDsp_.IsRingMode()) return;
  if (ownTicksOn_.load(std::memory_order_relaxed)) platform::TimerThread().WakeIfAsleep();
}

void CQuillonAppBase::SetEditorThread(bool open) {
  editorThread_.store(open ? std::this_thread::get_id() : std::thread::id());
}

bool CQuillonAppBase::IsWindowsThread() const {
  const std::thread::id editor = editorThread_.load();
  return editor == std::thread::id() ? IsGuiThread() : editor == std::this_thread::get_id();
}

void CQuillonAppBase::StopTicks() {
  platform::TimerThread().Remove(&unattended_);
  StopTimer();
}

int CQuillonAppBase::InitInstance() {
  guiThread_ = std::this_thread::get_id();
  StartTimer();
  timerStarted_ = true;
  return 1;
}

void CQuillonAppBase::BindToCallingThread() {
  guiThread_ = std::this_thread::get_id();
  if (timerStarted_) StartTimer();
}

void CQuillonAppBase::DrainDspMessages() { DispatchDspMessages(); }

std::filesystem::path CQuillonAppBase::DataFolder() const {
  return platform::DataFolderFor(libraryPath_);
}

bool CQuillonAppBase::OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) {
  if (handle == kAppHandle) {
    OnAppMessage(id, stream);
    return true;
  }
  HandleRegistry* handles = GetHandleRegistry();
  auto* target = handles != nullptr ? dynamic_cast<ui_msg_target*>(handles->Find(handle)) : nullptr;
  if (target == nullptr) return false;
  target->OnQueMessage(id, stream);
  return true;
}

void CQuillonAppBase::OnAppMessage(std::int32_t id, my_input_stream& stream) {
  switch (id) {
    case kMsgFadeDone:
      if (restartPending_) {
        restartPending_ = false;
        StopForRestart();
      }
      break;
    case kMsgIdleClient:
      AddIdleClient(static_cast<IdleClient*>(ReadIdleClientMessage(stream)));
      break;
    case kMsgMessageBox: {
      const MessageBoxRequest box = ReadMessageBoxMessage(stream);
      const auto type =
          static_cast<std::uint32_t>(box.flags & ~(kMessageBoxLogged | kMessageBoxRecordOnly));
      if (box.flags & kMessageBoxRecordOnly)
        ShowMessageOnce(
            box.text, type,
            [](std::u16string_view text, std::uint32_t flags, std::u16string_view caption,
               std::function<void(int)>) { platform::LogMessageBoxText(text, flags, caption); });
      else if (box.flags & kMessageBoxLogged)
        ShowMessageOnce(box.text, type, platform::MessageBoxAlreadyLogged);
      else
        ShowBuildMessage(box.text, type);
      break;
    }
    case kMsgRefresh:
      StopEngineIfIdle();
      break;
    case kMsgRestart:
      RequestRestart();
      break;
    case kMsgStop:
      FadeOutAndStop();
      break;
    default:
      break;
  }
}

void CQuillonAppBase::TickIfDue() {
  const std::lock_guard lock(documentMutex_);
  const std::int64_t now = platform::TimerPump::Instance().Now();
  const bool documentDue = now - lastTickMs_.load(std::memory_order_relaxed) >= kTimerIntervalMs;
  const bool windowsDue =
      IsWindowsThread() &&
      now - lastWindowsTickMs_.load(std::memory_order_relaxed) >= kTimerIntervalMs;
  if (documentDue || windowsDue) OnTimerTick();
}

// Asked for, DSP reports unread, or GUI-to-DSP bytes that wait to enter the ring.
bool CQuillonAppBase::WorkWaits() const {
  return tickWanted_.load(std::memory_order_relaxed) || !toGui_.IsEmpty() || !toDsp_.IsRingMode();
}

void CQuillonAppBase::TickIfUnattended() {
  if (!ownTicksOn_.load(std::memory_order_relaxed)) return;
  const bool engineWork = EngineWorkWaiting();
  const std::int64_t now = platform::TimerPump::Instance().Now();
  if (!engineWork && now - lastTickMs_.load(std::memory_order_relaxed) < kUnattendedAfterMs) return;
  followUpDue_.store(false, std::memory_order_relaxed);
  if (!engineWork && !WorkWaits()) return;
  // A host call holds the document (perhaps for long): its own tick, or the next poll, serves.
  const std::unique_lock lock(documentMutex_, std::try_to_lock);
  if (lock.owns_lock()) RunTick(TickBy::timerThread);
}

// While a host ticks the instance, or nothing waits, the thread sleeps until woken (OnBlockRan,
// WantTick); after its own tick it looks once more when the next one would be due.
std::chrono::milliseconds CQuillonAppBase::NextOwnTick(std::chrono::milliseconds interval) const {
  using platform::PollingWorker;
  if (!ownTicksOn_.load(std::memory_order_relaxed)) return PollingWorker::kUntilWoken;
  // What it waits for is the block in progress, which ends within microseconds.
  if (EngineWorkWaiting()) return std::min(interval, kEngineWorkPoll);
  const std::int64_t since =
      platform::TimerPump::Instance().Now() - lastTickMs_.load(std::memory_order_relaxed);
  // A host that ticks takes the work as it comes; what a host call asked for is looked at once
  // the host has not ticked for kWakeAfterMs.
  if (!lastTickOwn_.load(std::memory_order_relaxed) && since < kWakeAfterMs) {
    return tickWanted_.load(std::memory_order_relaxed)
               ? std::max(std::chrono::milliseconds(kWakeAfterMs - since), interval)
               : PollingWorker::kUntilWoken;
  }
  if (!followUpDue_.load(std::memory_order_relaxed) && !WorkWaits())
    return PollingWorker::kUntilWoken;
  return std::max(std::chrono::milliseconds(kUnattendedAfterMs - since), interval);
}

bool CQuillonAppBase::OnTimerTick() {
  RunTick(TickBy::host);
  return true;
}

void CQuillonAppBase::RunTick(TickBy by) {
  // Whichever instance's idle call pumps the shared timer, this tick speaks for this one.
  const platform::SpeakingFor speaking(speaker_);
  const std::lock_guard lock(documentMutex_);
  if (timerBusy_) return;
  timerBusy_ = true;
  const std::int64_t now = platform::TimerPump::Instance().Now();
  lastTickMs_.store(now, std::memory_order_relaxed);
  lastTickOwn_.store(by == TickBy::timerThread, std::memory_order_relaxed);
  followUpDue_.store(by == TickBy::timerThread, std::memory_order_relaxed);
  // Before the work: what comes after it waits for the next tick.
  tickWanted_.store(false);
  framesAtTick_.store(framesPlayed_.load());
  dspToGuiHighWater_ = std::max(dspToGuiHighWater_, toGui_.ReadAvailable());
  if (!toGui_.IsRingMode()) overflowSeen_ = true;
  toDsp_.ServiceWaitingClients();
  DispatchDspMessages();
  if (by == TickBy::host && IsWindowsThread()) {
    lastWindowsTickMs_.store(now, std::memory_order_relaxed);
    // Here, on the windows' thread, whoever asked from elsewhere.
    idleMailbox_.Drain([this](IdleClient* client) { ListIdleClient(client); });
    WalkIdleClients();
  }
  // The audio thread takes these in at its next block.
  if (engine_) engine_->Events().PrepareGrowth();
  OnGuiTick();
  timerBusy_ = false;
}

void CQuillonAppBase::WalkIdleClients() {
  idleListChanged_ = false;
  for (std::size_t i = 0; i < idleClients_.size();) {
    IdleClient* client = idleClients_[i];
    if (!client->OnIdle()) {
      auto found = std::find(idleClients_.begin(), idleClients_.end(), client);
      if (found != idleClients_.end()) idleClients_.erase(found);
      continue;
    }
    // A client removed another one: the rest waits for the next tick.
    if (idleListChanged_) break;
    ++i;
  }
}

void CQuillonAppBase::AddIdleClient(IdleClient* client) {
  if (client == nullptr) return;
  if (!IsWindowsThread()) {
    idleMailbox_.Post(client);
    return;
  }
  ListIdleClient(client);
}

void CQuillonAppBase::ListIdleClient(IdleClient* client) {
  if (client->OnIdle() && !HasIdleClient(client)) idleClients_.push_back(client);
}

void CQuillonAppBase::RemoveIdleClient(IdleClient* client) {
  idleMailbox_.Withdraw(client);
  auto found = std::find(idleClients_.begin(), idleClients_.end(), client);
  if (found == idleClients_.end()) return;
  idleClients_.erase(found);
  idleListChanged_ = true;
}

bool CQuillonAppBase::HasIdleClient(const IdleClient* client) const {
  return std::find(idleClients_.begin(), idleClients_.end(), client) != idleClients_.end();
}

std::u16string CQuillonAppBase::GetProductText() {
  std::u16string vendor, second;
  GetHostStrings(vendor, second);
  return vendor.empty() ? std::u16string(kDefaultProductText) : vendor;
}

void CQuillonAppBase::ServiceGuiToDspQueue() {
  const std::int32_t waiting = toDsp_.ReadAvailable();
  // The GUI thread may reset the peak meanwhile: a raise never overwrites that reset with an
  // older peak.
  std::int32_t seen = guiToDspHighWater_.load(std::memory_order_relaxed);
  while (waiting > seen &&
         !guiToDspHighWater_.compare_exchange_weak(seen, waiting, std::memory_order_relaxed)) {
  }
  if (engine_) toDsp_.ReadAndDispatch(*engine_);
  toGui_.ServiceWaitingClients();
}

QueueLoads CQuillonAppBase::TakeQueueLoads() {
  QueueLoads loads;
  loads.guiToDsp = {guiToDspHighWater_.exchange(0, std::memory_order_relaxed), toDsp_.RingSize(),
                    !toDsp_.IsRingMode()};
  loads.dspToGui = {std::exchange(dspToGuiHighWater_, 0), toGui_.RingSize(),
                    std::exchange(overflowSeen_, false)};
  return loads;
}

void CQuillonAppBase::AddWaitingDspWriter(QueClient* client, bool immediate) {
  toGui_.AddWaitingClient(client, immediate);
}

std::u16string CQuillonAppBase::ResolveFilename(const std::u16string& name,
                                                const std::u16string& extension) {
  return fileTypes_.Resolve(name, extension);
}

std::u16string CQuillonAppBase::GetPluginDataFolder() { return fileTypes_.DataFolder(); }

void CQuillonAppBase::StopEngineIfIdle() {
  // No block runs while the engine is not marked running, so the queue and the engine may go.
  if (engine_ && !engine_->IsRunning()) StopEngine();
}

}  // namespace quillon
