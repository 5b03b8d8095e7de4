#pragma once
// The plug-in object: one per plug-in instance, built by the entry point under the construction
// lock. It owns the application (which owns the project document), the host parameter list, the
// speaker arrangements and the chunk handed to the host, and answers the host's calls.
//
// Threads: constructed on the host thread that calls the entry, which becomes the GUI (document)
// thread until the host drives the instance from another: effOpen, and the first idle or editor
// call after it, make the calling thread the GUI thread (hosts load plug-ins on a loader thread).
// setParameter and setProgram may come from any thread. Each value change takes the next number of
// the instance's order when the call is made (ChangeStamp.h), and every copy of the value keeps
// the newest (HostParameters.h): the document's thread applies a change at once; another thread
// queues it into the engine's ring, each value for the program that was the host's current one,
// or, while no engine exists, hands it to the GUI thread, which applies it at its next timer tick
// (so no host change is lost). getParameter reads what the host's copy holds, which every change
// reaches at once on the thread that makes or applies it. The plug-in's program is the last one
// the host or a MIDI program change chose; every read of the DSP side's reports leaves the
// document showing it and the host's values still on their way, so a tick only carries what
// happened to the other side. The engine such a call reaches is kept from deletion while
// the call uses it (SharedEngine). Dispatcher
// calls may come from any thread too: each holds the document's lock, as every timer tick does,
// so a chunk saved or loaded from a worker never races the document, and an editor or idle call
// from any thread edits the document and reaches the DSP side (the lock's holder writes the
// GUI-to-DSP queue). Idle calls from a thread other than the GUI thread tick the instance when a
// tick is due, so its displays stay alive wherever the host idles it; idle clients (hosted
// editors) run on the thread the host opened the editor on. When no host call ticks the instance,
// the timer's own thread runs the document's part of its ticks (CQuillonAppBase.h), so restarts
// complete and the host gets its automation without idle calls. That thread never calls the host:
// automation and display updates wait for a host call that may carry them (PendingHostCalls), and
// a restart's rebuild makes no host call. getChunk and setChunk first
// bring into the document what is still on its way there (DSP-to-GUI messages, host changes
// waiting for a tick or for the next block), so a host that never sends effIdle saves every edit;
// a save made while a rebuild left the host's MIDI waiting for the new engine waits for it first
// (AwaitHeldMidi).
// Indexes from the host are range-checked here. Construction, teardown and the calls above speak
// for this instance (MessageBox.h): what they say is titled with its name and shows over its own
// editor only.
//
// Blocks (process, processReplacing, processEvents) run on the host's audio thread. The two
// threads share no lock: the host's suspend and resume clear `running` and then wait, a bounded
// time, for `insideBlock` to clear; a tick never waits, it only asks whether both are clear
// (BlocksStopped) and otherwise leaves its work to a later tick. The audio side sets
// `insideBlock` before it reads `running`. Both are sequentially consistent atomics, so neither
// side can miss the other. A block makes its own host calls (the automation that waits, the
// time, the process level, its MIDI out) outside that hand-shake: a host may hold the lock its
// callback takes while it suspends or resumes the plug-in. When the wait runs out all the same (a
// block that never ends), nothing is taken down under that block: a resume leaves its rebuild to
// the first tick that finds the blocks stopped, and a close leaves the instance to the block. A
// restart's new engine takes over at the block after the fade (QnVstRestart.cpp); the fade's block
// waits for the rebuild only where the host has no deadline. A close that finds a block still in
// a process call (the hand-shake ran out, or the block is in its own host calls) frees nothing
// under it: the instance is left whole to that block and deleted on a thread of its own once it
// returns, or as the library leaves the process (LeftToTheBlock.h).

#include <array>
#include <atomic>
#include <string_view>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/patch/PatchServiceModules.h"
#include "engine/queue/PointerMailbox.h"
#include "patches/IPatchPlugin.h"
#include "platform/vst2/AudioEffectX.h"
#include "plugin/app/CQuillonAppVST.h"
#include "plugin/app/IAppOwner.h"
#include "plugin/vst/HeldMidi.h"
#include "plugin/vst/VstEventsBlock.h"
#include "plugin/vst/ConstructionLock.h"
#include "plugin/vst/HostParameters.h"
#include "plugin/vst/HostPace.h"
#include "plugin/vst/HostSampleRate.h"
#include "plugin/vst/PendingHostCalls.h"

namespace quillon {

class ug_vst_in;

class QnVst : public vst2::AudioEffectX,
              public HostAutomationSink,
              public IPatchPlugin,
              public IAppOwner {
 public:
  static constexpr std::int32_t kInitialPrograms = 16;
  static constexpr std::int32_t kMaxPrograms = 128;

  // Sets `*failed` when the project could not be loaded or holds no top structure. The library
  // path is the plug-in's own file unless a test gives another.
  QnVst(vst2::audioMasterCallback host, bool* failed, std::filesystem::path libraryPath = {});
  ~QnVst() override;

  std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float opt) override;

  void setParameter(std::int32_t index, float value) override;
  float getParameter(std::int32_t index) override;
  void setProgram(std::int32_t program) override;
  std::int32_t getProgram() override { return program_.Program(); }
  void setProgramName(const char* name) override;
  void getProgramName(std::string& name) override;
  void getParameterLabel(std::int32_t index, std::string& label) override;
  void getParameterDisplay(std::int32_t index, std::string& text) override;
  void getParameterName(std::int32_t index, std::string& text) override;
  std::int32_t getChunk(void** data, bool isPreset) override;
  std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override;
  void processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) override;
  void process(float** inputs, float** outputs, std::int32_t sampleFrames) override;
  std::int32_t processEvents(vst2::VstEvents* events) override;
  void suspend() override;
  void resume() override;
  void setSampleRate(float rate) override;
  void setBlockSize(std::int32_t size) override;

  bool canParameterBeAutomated(std::int32_t index) override;
  bool getProgramNameIndexed(std::int32_t category, std::int32_t index, std::string& text) override;
  bool copyProgram(std::int32_t destination) override;
  bool getInputProperties(std::int32_t index, vst2::PinProperties& properties) override;
  bool getOutputProperties(std::int32_t index, vst2::PinProperties& properties) override;
  vst2::VstPlugCategory getPlugCategory() override;
  bool setSpeakerArrangement(vst2::VstSpeakerArrangement* input,
                             vst2::VstSpeakerArrangement* output) override;
  bool getSpeakerArrangement(vst2::VstSpeakerArrangement** input,
                             vst2::VstSpeakerArrangement** output) override;
  bool getEffectName(std::string& name) override;
  bool getVendorString(std::string& text) override;
  bool getProductString(std::string& text) override;
  std::int32_t getVendorVersion() override { return 1; }
  std::int32_t canDo(const char* text) override;
  std::int32_t fxIdle() override { return 0; }
  bool beginSetProgram() override { return false; }
  bool endSetProgram() override { return false; }

  // The arrangement type for a channel count (0 -> empty, 1 mono, 2 stereo ... 10, more: user).
  static vst2::VstSpeakerArrangementType SpeakerArrangementForChannels(std::int32_t channels);

  // GUI thread: a published parameter changed in the document; tells the host when the value
  // differs from the one it knows. Indexes outside the list are ignored.
  void OnParameterChangedByEditor(std::int32_t index, float value);
  // GUI thread, each timer tick: applies the host changes that arrived on other threads while no
  // engine could take them.
  void ApplyDeferredHostChanges();
  // The engine went away: changes it had queued but not applied wait for the GUI thread instead.
  void OnEngineGone() override;

  // IAppOwner: what the application needs of its owner.
  void OnGuiTick() override { ApplyDeferredHostChanges(); }
  void OnDspReportsRead() override;
  ChangeStamp NextChangeStamp() override { return order_.Next(); }
  void OnHostValueChanged(std::int32_t index, std::int32_t patch, float normalised,
                          ChangeStamp stamp, bool madeHere, bool moved) override;
  std::int32_t HostBlockSize() const override { return getBlockSize(); }
  void RequestTimeInfo() override { timeInfoWanted_.store(true, std::memory_order_release); }
  const HostTimeInfo* HostTime(std::int32_t filter) override { return getTimeInfo(filter); }
  // Answers 0 on the timer's own thread, which never calls the host.
  std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                         float option) override;
  bool StartOutputFade(bool fadeOut) override;
  void OnFadeOutComplete(bool restart) override;
  bool BlocksStopped() const override { return !running_.load() && !insideBlock_.load(); }
  bool BlocksRunning() const override { return running_.load(); }
  void RestartEngine() override;
  // The host IO modules register while the graph opens and leave when it closes.
  void RegisterVstInput(ug_vst_in* module, bool add) override;
  void RegisterVstOutput(ug_vst_out* module, bool add) override;
  bool IsReplacing() const override { return replacing_.load(std::memory_order_relaxed); }
  bool IsRunning() const { return running_.load(); }
  // The outgoing MIDI of a block: FIFO records before the block end, oldest first.
  void SendMidiToHost(TimedMidiFifo& fifo, std::int64_t blockStart, std::int32_t count);
  void AutomateHost(std::int32_t index, float value) override;
  // Audio thread: a program change of the top structure's DSP side, one the host can select.
  void SetCurrentProgram(std::int32_t structure, std::int32_t program, ChangeStamp stamp) override;

  // The top structure's patch manager (GUI thread).
  std::int32_t GetProgramCount() override { return numPrograms; }
  void SetPluginProgram(std::int32_t program, ChangeStamp stamp) override {
    program_.Offer(program, stamp);
  }
  void UpdateHostDisplay() override;
  void OnParameterChanged(PatchParameter_base& parameter, std::int32_t field) override;
  void OnValueStored(const PatchParameter_base& parameter, std::int32_t patch) override;
  // The structure runs the patch commands (program and bank files) itself.
  void OnPatchCommand(std::int32_t) override {}

  CQuillonAppVST& App() { return app_; }
  std::size_t HostParameterCount() const { return hostParameters_.size(); }

 private:
  bool Construct();
  // effClose: stops the ticks and the blocks; true when the object may be deleted now. Otherwise
  // a block is still in it: the editor and the document go, and the rest is left to that block
  // (LeftToTheBlock), to be deleted once it lets go.
  bool Close();
  void TakeDownDocument();
  // The name hosts show for it (the effect name), else the project's product text, else the
  // plug-in file's name: the title of its boxes and dialogs that have none.
  std::u16string SpeakerName() const;
  void BuildHostParameters();
  void SetUpPins();
  void Defer(vst_parameter& parameter);
  void PumpGuiTimer();
  // The host chose a program as change `stamp` (any thread).
  void NoteHostProgram(ChangeStamp stamp);
  // GUI thread: the parameter's current value is the one a program the host chose held.
  bool ShowsHostsProgram(const PatchParameter_base& parameter) const;
  // The document's thread sent a host change to the DSP side: it sounds from the next block's
  // first sample, as one from another thread does.
  void TakeHostChangesAtNextBlock();
  // What waits for a host call to carry it: at a block's start (`withDisplay` where the block
  // runs on the thread the host drives the instance from), and where it is made or at the end of
  // a dispatcher call, when that is on a host thread other than the audio thread and not inside a
  // call in which the host asks for something; the display update not under the document's lock.
  void SendPendingHostCalls(bool withDisplay);
  void SendIfCarried();
  // A thread that runs blocks and is not the one the host drives the instance from.
  bool OnAudioThread() const;
  // The host drives the instance from the calling thread (effOpen, first idle or editor call).
  void FollowHostThread(std::int32_t opcode);
  // Brings what is on its way into the document (host changes waiting for it, the DSP side's
  // reports, the host's program) before a host call that uses it: a chunk saved or loaded, a
  // program copied, a value or program set on the document's thread. Nothing when such a read
  // runs further up this thread already (a host call made from inside it).
  void SyncDocument();
  param_info_new* HostParameter(std::int32_t index) const;
  const ProjectHeader* Header() const;
  bool FillPinProperties(PlugDirection direction, std::int32_t index,
                         vst2::PinProperties& properties);
  bool AcceptArrangement(vst2::VstSpeakerArrangement*& mine,
                         const vst2::VstSpeakerArrangement& host, std::int32_t channels,
                         bool lenient);
  void RunBlock(float** inputs, float** outputs, std::int32_t sampleFrames);
  // What a block asks the host before its hand-shake: the time (when wanted or the pace is due a
  // reading) and the process level; the engine is not touched.
  struct HostReading {
    bool timeWanted = false;
    bool timed = false;  // `time` holds the host's answer
    vst2::VstTimeInfo time{};
  };
  HostReading ReadHost();
  // Inside the hand-shake: true when the block left MIDI for the host.
  bool RunEngine(float** inputs, float** outputs, std::int32_t sampleFrames,
                 const HostReading& reading);
  void SilenceOutputs(float** outputs, std::int32_t sampleFrames);
  // The block that ended a restart's fade waits for the new engine where the host has no deadline
  // (QnVstRestart.cpp).
  void AwaitRestart();
  // Every event list the host gave since the last block, in order, at the output module's clock
  // plus each event's frame offset (kept inside the block). The host's lists are only read.
  void HoldHostMidi();
  // A host thread's save, before the document's lock: what the host's MIDI set in blocks that had
  // no engine reaches the document through the new engine's first block, which the save waits
  // for (at most 500 ms) while a rebuild is under way or done. Not on the thread that runs the
  // blocks, nor with the lock held (the rebuild's tick takes it), nor where no engine could be
  // built.
  void AwaitHeldMidi();
  void SendHostEventsIntoGraph(std::int32_t sampleFrames);
  // The host's channel counts, never more than the buffers it passes.
  std::int32_t HostInputChannels() const;
  std::int32_t HostOutputChannels() const;
  // Clears running and waits (at most 5 s) for the block in progress; shows the message and
  // answers false when it never ends.
  bool StopBlocks(std::u16string_view timeoutMessage);
  // The host's suspend; false when a block was still inside.
  bool SuspendBlocks();
  // No block runs: starts the engine (building it when none exists) and lets blocks run; a kept
  // engine gets all-sound-off. Makes no host call.
  void StartBlocks(bool rebuilt);
  // First member: the application and the document are built under the lock.
  ConstructionLock constructionLock_;
  vst2::VstSpeakerArrangement* inputArrangement_ = nullptr;
  vst2::VstSpeakerArrangement* outputArrangement_ = nullptr;
  CQuillonAppVST app_;
  HostStructure* top_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<bool> insideBlock_{false};
  // From a process call's start to its last act: the object outlives the call (Close).
  std::atomic<bool> inBlockCall_{false};
  std::atomic<bool> replacing_{true};
  std::atomic<bool> restartOnResume_{false};
  std::atomic<bool> hostResumed_{false};  // between the host's resume and suspend
  std::atomic<bool> timeInfoWanted_{false};
  HostPace pace_;  // audio thread, which resets it at the first block after a resume
  std::atomic<bool> paceReset_{false};
  // This block awaits a restart's new engine (the audio thread's: OnFadeOutComplete).
  std::atomic<bool> restartAwaited_{false};
  std::atomic<std::thread::id> blockThread_;  // the thread of the latest block
  bool offline_ = false;  // the process level the host gave when the pace last took a reading
  // The event lists of effProcessEvents calls before the next block (hosts may send several);
  // written and read on the audio thread, emptied by resume while no block runs.
  static constexpr std::int32_t kMaxEventLists = 64;
  std::array<vst2::VstEvents*, kMaxEventLists> eventLists_{};
  std::atomic<std::int32_t> eventListCount_{0};
  HeldMidi heldMidi_;  // what the host's MIDI set while no engine ran (audio thread)
  // Blocks whose host MIDI was held, and how many of them an engine's block has played since:
  // written by the audio thread, read by a save (AwaitHeldMidi).
  std::atomic<std::uint64_t> midiHeldBlocks_{0};
  std::atomic<std::uint64_t> midiPlayedBlocks_{0};
  // The current program, the newest choice of the host (on any thread), the document and MIDI
  // program changes (on the audio thread); read from any (the base's field is plain).
  NumberedProgram program_;
  ChangeOrder order_;  // numbers every change of a value
  // The newest program choice the host made itself (NoteHostProgram).
  std::atomic<ChangeStamp> hostProgram_{kNoStamp};
  // Set while the host's own chunk is read into the document (its lock held).
  bool loadingHostChunk_ = false;
  // The structure whose patch memory holds the programs the host selects: set while constructing.
  std::int32_t programsHandle_ = -1;
  // Set by effOpen, cleared by the first idle or editor call that follows it.
  std::atomic<bool> awaitingHostThread_{false};
  ug_vst_in* vstIn_ = nullptr;
  ug_vst_out* vstOut_ = nullptr;
  HostSampleRate hostRate_;
  VstEventsBlock outgoing_;
  std::array<std::uint8_t, 64> sysexScratch_{};
  std::vector<std::unique_ptr<param_info_new>> hostParameters_;
  param_info_patch programParameter_;
  std::unique_ptr<PointerMailbox<vst_parameter>> deferred_;
  std::unique_ptr<PendingHostCalls> pendingHostCalls_;
  std::vector<std::uint8_t> chunk_;  // handed to the host by getChunk; kept until the next call
  bool syncing_ = false;             // SyncDocument's guard; the document's lock held
};

}  // namespace quillon
