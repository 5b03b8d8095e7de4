#pragma once
// The application object of one plug-in instance, apart from what is VST-specific: the two
// inter-thread queues, the idle clients, the GUI timer tick that serves them, the dispatch of
// DSP-to-GUI messages by handle, the file-type table, the embedded files kept in memory and the
// engine pointer. It joins the process-wide GUI timer (24 ms, pumped from the host's idle calls)
// and, once started, the timer's own thread, which ticks it when no host call has (hosts that
// never idle it).
//
// A tick has two parts. The document's part (queues, DSP-to-GUI dispatch, restarts, the host's
// deferred changes) runs on whichever thread ticks, under DocumentMutex(). The windows' part (the
// idle clients, which may draw in windows and idle hosted editors) runs only in ticks of the
// host's own idle calls and of the editor's window code, on the windows' thread: the thread the
// host opened the editor on while it is open, else the document's thread; never on the timer's
// own thread. A tick never waits for the audio thread: what needs the blocks to stop (a stop, a
// restart) is done by the first tick that finds them stopped.
//
// Threads: the document's thread (the one that called InitInstance, or the one the host drives
// the instance from since BindToCallingThread) for everything except the services marked "audio"
// in IQnShellDsp, AddIdleClient, OnBlockRan and UseEngine, which any thread may call. Another
// thread that must reach the document (a host's chunk call from a worker, an editor or idle call
// from a thread other than the document's, the timer's own thread) holds DocumentMutex(), which
// every timer tick holds. The timer's own thread takes that lock only when it is free.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/docob/IdleClient.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/queue/PointerMailbox.h"
#include "engine/queue/QueueLoad.h"
#include "engine/queue/interThreadQue.h"
#include "engine/queue/interThreadQueUser.h"
#include "engine/timer/TimerClient.h"
#include "platform/threads/PollingWorker.h"
#include "platform/gui/MessageBox.h"
#include "plugin/app/DspMessageLog.h"
#include "plugin/app/DocumentLock.h"
#include "plugin/app/FileTypes.h"
#include "plugin/engine/SharedEngine.h"
#include "plugin/project/ProjectHeader.h"

namespace quillon {

class HandleRegistry;
class ProtectedFile;
class HostGraph;
class ModuleFactory;
class QnAudioMaster;

class CQuillonAppBase : public interThreadQueUser, public IQnShellDsp, public TimerClient {
 public:
  bool RendersOffline() const override { return offline_.load(std::memory_order_relaxed); }
  bool RendersAheadOfRealTime() const override { return ahead_.load(std::memory_order_relaxed); }
  platform::StartRateLimit& ProcessStarts() override { return processStarts_; }
  // (audio) As the host's process level and its blocks' pace tell at the start of this block.
  void SetRenderPace(bool offline, bool ahead) {
    offline_.store(offline, std::memory_order_relaxed);
    ahead_.store(ahead, std::memory_order_relaxed);
  }
  static constexpr std::int32_t kAppHandle = -4;
  static constexpr std::int32_t kTimerIntervalMs = 24;
  static constexpr std::u16string_view kDefaultProductText = u"Quillon";

  // `libraryPath` is the plug-in's own library file: every folder follows from it.
  explicit CQuillonAppBase(std::filesystem::path libraryPath);
  ~CQuillonAppBase() override;

  // Records the calling thread as the GUI thread and joins the shared timer. Answers 1.
  virtual int InitInstance();
  bool IsGuiThread() const { return std::this_thread::get_id() == guiThread_.load(); }
  // The host drives the instance from the calling thread from now on: it becomes the document's
  // thread and the timer ticks it there. Call without DocumentMutex() held: moving the timer
  // waits for a tick of this instance on another thread, which takes that lock.
  void BindToCallingThread();
  // Held by every timer tick and by whoever touches the document off its thread.
  DocumentLock& DocumentMutex() { return documentMutex_; }
  // The caller may write the GUI-to-DSP queue: it holds the document's lock (every host call
  // and tick does), or it is the document's thread.
  bool MayWriteGuiToDsp() const { return documentMutex_.HeldByCaller() || IsGuiThread(); }
  // Any thread, without the document's lock: a tick when one is due by the timer's clock (the
  // windows' part by its own, on the windows' thread). For idle calls on a thread other than the
  // document's, whose pumps never reach its timer.
  void TickIfDue();
  // The timer's own thread ticks this instance (the document's part only), once EnableOwnTicks
  // was called (the engine ran: before, nothing comes from the DSP side and a save brings in what
  // waits), when work waits (DSP reports, GUI-to-DSP bytes to move, WantTick) and no host call
  // has ticked it for kUnattendedAfterMs; and at once for a stop or restart that finds the blocks
  // stopped. It sleeps while a host ticks the instance or nothing waits: the audio thread wakes
  // it once blocks played kWakeAfterMs of sound since the last tick and left work (a host that
  // idles ticks more often); WantTick (a host call that leaves work for a tick) wakes it at once,
  // and while a host ticks it looks once that host has not for kWakeAfterMs. Call StartOwnTicks
  // once the document is whole, without DocumentMutex() held; EnableOwnTicks and WantTick from
  // any thread. StopTicks leaves both timers; no tick of this instance runs after it.
  void StartOwnTicks();
  void EnableOwnTicks();
  void WantTick();
  // As WantTick, also cutting a timed sleep short: for work the blocks wait for (a restart).
  void WantTickNow();
  void StopTicks();
  static constexpr std::int32_t kUnattendedAfterMs = 2 * kTimerIntervalMs;
  static constexpr std::int32_t kWakeAfterMs = 2 * kUnattendedAfterMs;
  // How soon the timer's thread looks again while a stop or restart waits for the blocks.
  static constexpr std::chrono::milliseconds kEngineWorkPoll{1};
  // (audio) A block of `frames` ran on the engine: what it reported waits for a tick.
  void OnBlockRan(std::int32_t frames);
  // The host opened the editor on the calling thread (`open`), or closed it: the windows' part of
  // ticks runs there while it is open. Hold DocumentMutex().
  void SetEditorThread(bool open);
  // The calling thread runs the windows' part of ticks.
  bool IsWindowsThread() const;
  // Dispatches what the DSP side has published so far (the DSP-to-GUI queue) into the document,
  // as a tick would. Call with DocumentMutex() held.
  void DrainDspMessages();

  // DSP-to-GUI messages: handle -4 is the application's own; other handles go to the
  // ui_msg_target registered under them. False when no receiver took the message.
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override;

  // One timer tick of the host's idle calls or the editor's window code: queues, then idle
  // clients. A tick inside a tick returns at once.
  bool OnTimerTick() override;

  // Any thread: on the windows' thread the client gets one idle call at once and is listed when
  // it answers true; from other threads it is handed over, and the next tick that runs the idle
  // clients (on the windows' thread) gives it that call and lists it.
  void AddIdleClient(IdleClient* client);
  void RemoveIdleClient(IdleClient* client);
  bool HasIdleClient(const IdleClient* client) const;

  // The vendor text of the project, or "Quillon".
  std::u16string GetProductText();
  // Whom this instance's boxes and dialogs are said by: its code runs speaking for it (its timer
  // ticks here; the host's calls, its editor and its dialogs where they start).
  const std::shared_ptr<platform::MessageBoxSpeaker>& Speaker() const { return speaker_; }
  FileTypes& GetFileTypes() { return fileTypes_; }
  const std::filesystem::path& LibraryPath() const { return libraryPath_; }
  std::filesystem::path DataFolder() const;

  // The loader hands over the project's embedded files: media files stay in memory, module
  // libraries are written into the data folder (unless an up-to-date copy is there) and
  // registered, once per process.
  void ExtractEmbeddedFiles(EmbeddedFileList files);
  const EmbeddedFileList& EmbeddedFiles() const { return embeddedFiles_; }
  // A module GUI's read-only file: the disk file the name resolves to inside the project's folders
  // (ProtectedFile.h), else the embedded file kept in memory whose name (its last component,
  // ignoring case) is the name's; null when neither. The caller closes it.
  ProtectedFile* OpenProtectedFile(const std::u16string& name);
  // The module registry that learns the written libraries: the process's own unless a test
  // gives another.
  ModuleFactory& ModuleRegistry() const { return *moduleRegistry_; }
  void UseModuleRegistry(ModuleFactory& registry) { moduleRegistry_ = &registry; }

  // The document's thread, or a block (the hand-shake keeps the engine from changing under it).
  QnAudioMaster* Engine() const { return engine_.get(); }
  // Any thread: the engine, kept from deletion until the Use ends; null while none exists.
  SharedEngine::Use UseEngine() { return sharedEngine_.Acquire(); }
  // No block runs.
  void SetSampleRate(float rate);
  bool IsRestartPending() const { return restartPending_; }
  // A restart asked for while the engine was not running: the next resume rebuilds instead of
  // waiting for a fade that no block will run. Clears the request.
  bool TakeRestartPending();

  // Engine life cycle (GUI thread, no block running on the engine). StartEngine builds the engine
  // and the graph; false when there is no graph, an engine exists, or the graph has a loop (the
  // user is told, and no engine remains). EnsureEngineStarted builds and starts one when none
  // exists and marks it running. StopEngine deletes it; ShutdownGraph closes the engine's graph first
  // and does nothing while no graph exists.
  bool StartEngine();
  void EnsureEngineStarted();
  bool IsEngineRunning() const;
  void MarkEngineStopped();
  void StopEngine();
  void ShutdownGraph();
  // Teardown while a block that never ended still runs on the engine: the document forgets its
  // DSP twins (it may go now) and no host call reaches the engine, which is kept for that block;
  // once it has let go, ShutdownGraph closes and deletes it, on any thread but the audio thread.
  void AbandonEngine();
  // The queues' peaks and spills since the last call, which resets the statistics to 0.
  QueueLoads TakeQueueLoads();

  // IQnShellDsp.
  my_output_stream& GetDspToGuiStream() override { return toGui_.PublishingStream(); }
  // The "mbox" says when the text is in the message log already (kMessageBoxLogged).
  void MessageBoxFromDsp(TextPieces text, std::int32_t flags) override;
  using IQnShellDsp::MessageBoxFromDsp;
  void ServiceGuiToDspQueue() override;
  void AddWaitingDspWriter(QueClient* client, bool immediate) override;
  std::u16string ResolveFilename(const std::u16string& name,
                                 const std::u16string& extension) override;
  std::u16string GetPluginDataFolder() override;
  void RequestRestart() override;
  // Each text once per instance, the "mbox" requests of the DSP side included.
  void ShowBuildMessage(const std::u16string& text, std::uint32_t type) override;

  interThreadQue& GuiToDspQueue() { return toDsp_; }

 protected:
  // The document's handles; null while there is no document.
  virtual HandleRegistry* GetHandleRegistry() = 0;
  // After the idle walk of each tick.
  virtual void OnGuiTick() {}
  // Every read of the DSP-to-GUI queue into the document, a tick's or a save's.
  virtual void DispatchDspMessages() { toGui_.ReadAndDispatch(*this); }
  // The engine's "stop": fade out and stop on the GUI thread.
  virtual void FadeOutAndStop() {}
  // Any thread: a stop or restart can be done as soon as no block is inside (the blocks were
  // stopped): the timer's thread tries at each of its polls.
  virtual bool EngineWorkWaiting() const { return false; }
  // Takes the engine down when it exists and is not running ("refr").
  void StopEngineIfIdle();
  // The graph of the loaded project; null while there is none.
  virtual HostGraph* GetHostGraph() { return nullptr; }
  // The new engine picks its internal block length from the host's block size.
  virtual bool SetBlockSize(QnAudioMaster& engine);
  // The engine was deleted.
  virtual void OnEngineDeleted() {}

  // Before the engine, so that it outlives the modules that use it.
  platform::StartRateLimit processStarts_{platform::kProcessStartsPerSecond};
  SharedEngine sharedEngine_;  // before the engine: it may keep a retired one
  std::unique_ptr<QnAudioMaster> engine_;

 private:
  void OnAppMessage(std::int32_t id, my_input_stream& stream);
  using ShowFunction = void (*)(std::u16string_view, std::uint32_t, std::u16string_view,
                                std::function<void(int)>);
  // Each text once per instance, shown by `show`.
  void ShowMessageOnce(const std::u16string& text, std::uint32_t type, ShowFunction show);
  void WalkIdleClients();
  // The first idle call, and the client listed when it answers true.
  void ListIdleClient(IdleClient* client);
  enum class TickBy { host, timerThread };
  // A tick; a host's runs the idle clients too when it is on the windows' thread.
  void RunTick(TickBy by);
  // Timer thread: a tick of the document's part when work waits for one, none ran for
  // kUnattendedAfterMs and no host call holds the document; or at once for engine work.
  void TickIfUnattended();
  bool WorkWaits() const;
  // Timer thread: how long the thread may sleep before this instance wants its next poll.
  std::chrono::milliseconds NextOwnTick(std::chrono::milliseconds interval) const;

  class UnattendedTicks final : public platform::PollingWorker::Client {
   public:
    explicit UnattendedTicks(CQuillonAppBase& app) : app_(app) {}
    bool Poll() override {
      app_.TickIfUnattended();
      return true;
    }
    std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) override {
      return app_.NextOwnTick(interval);
    }

   private:
    CQuillonAppBase& app_;
  };

  // What this instance says before its editor opens is shown when it does.
  std::shared_ptr<platform::MessageBoxSpeaker> speaker_;
  std::filesystem::path libraryPath_;
  DocumentLock documentMutex_;
  // The timer clock's time the last tick began, and the last windows' part.
  std::atomic<std::int64_t> lastTickMs_{0};
  std::atomic<std::int64_t> lastWindowsTickMs_{0};
  std::atomic<std::thread::id> guiThread_;
  std::atomic<std::thread::id> editorThread_;  // none while the editor is closed
  bool timerStarted_ = false;
  UnattendedTicks unattended_{*this};
  std::atomic<bool> ownTicksOn_{false};
  // A tick is asked for (WantTick); the sound the blocks played, and as much at the last tick.
  std::atomic<bool> tickWanted_{false};
  std::atomic<std::int64_t> framesPlayed_{0};  // written by the audio thread
  std::atomic<std::int64_t> framesAtTick_{0};
  std::atomic<std::int64_t> wakeFrames_{0};  // kWakeAfterMs of sound at the sample rate
  // The last tick was the timer thread's own; one more poll of it is due after kUnattendedAfterMs.
  std::atomic<bool> lastTickOwn_{false};
  std::atomic<bool> followUpDue_{false};
  std::vector<IdleClient*> idleClients_;
  PointerMailbox<IdleClient> idleMailbox_;
  // Written by the audio thread: its overflow is bounded and allocated here, never while it plays.
  interThreadQue toGui_{interThreadQue::kDspToGuiRingSize, interThreadQue::kDspToGuiOverflowLimit};
  interThreadQue toDsp_{interThreadQue::kGuiToDspRingSize};
  std::int32_t dspToGuiHighWater_ = 0;
  std::atomic<std::int32_t> guiToDspHighWater_{0};  // written by the audio thread
  std::atomic<bool> offline_{false};
  std::atomic<bool> ahead_{false};
  bool overflowSeen_ = false;
  bool timerBusy_ = false;
  EmbeddedFileList embeddedFiles_;
  // Made with the engine: the audio thread's texts on record without a GUI tick.
  std::set<std::u16string> dspLogged_;  // the texts dspLog_ put on record, across engines
  std::unique_ptr<DspMessageLog> dspLog_;
  std::mutex shownMessagesLock_;
  std::set<std::u16string> shownMessages_;
  ModuleFactory* moduleRegistry_;
  float sampleRate_ = 44100.0f;
  FileTypes fileTypes_;
  bool restartPending_ = false;
  bool idleListChanged_ = false;
};

}  // namespace quillon
