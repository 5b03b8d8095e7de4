#include "plugin/vst/QnVst.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "engine/master/QnAudioMaster.h"
#include "engine/text/CodePages.h"
#include "patches/CPatchManager.h"
#include "patches/PatchParameter_base.h"
#include "patches/PatchParameter_host.h"
#include "platform/files/ModulePath.h"
#include "platform/gui/HeldAroundIdle.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "platform/threads/TakeEnds.h"
#include "platform/timer/TimerPump.h"
#include "platform/timer/TimerThread.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/editor/qn_vst_editor.h"
#include "plugin/vst/LeftToTheBlock.h"

namespace quillon {
namespace {

std::filesystem::path OrOwnPath(std::filesystem::path path) {
  return path.empty() ? platform::OwnModulePath() : std::move(path);
}

}  // namespace

QnVst::QnVst(vst2::audioMasterCallback host, bool* failed, std::filesystem::path libraryPath)
    : AudioEffectX(host, kInitialPrograms, 0), app_(*this, OrOwnPath(std::move(libraryPath))) {
  const platform::SpeakingFor speaking(app_.Speaker());
  const bool built = Construct();
  if (failed != nullptr) *failed = !built;
  // Whole now: restarts, the document following the DSP side and the host's automation never
  // wait for a host that does not idle the plug-in.
  if (built) app_.StartOwnTicks();
  constructionLock_.Release();
}

bool QnVst::Construct() {
  programsAreChunks(true);
  if (app_.InitInstance() != 1) return false;
  top_ = app_.GetDocument()->GetRootContainer();
  if (top_ == nullptr) return false;
  app_.Speaker()->SetName(SpeakerName());
  top_->AttachPlugin(this);
  top_->SetProgram(0, kNoStamp);
  // A patch manager holds 128 programs: a stored count outside 1..128 cannot be served.
  numPrograms =
      top_->HasPatchAutomatorInChain() ? std::clamp(Header()->programCount, 1, kMaxPrograms) : 1;
  cEffect.numPrograms = numPrograms;
  programsHandle_ = top_->ProgramsHandle();
  BuildHostParameters();
  SetUpPins();
  if (Header()->canMono) canMono(true);
  canProcessReplacing(true);
  hasVu(false);
  hasClip(false);
  if (Header()->IsSynth()) isSynth(true);
  allocateArrangement(&inputArrangement_, cEffect.numInputs);
  allocateArrangement(&outputArrangement_, cEffect.numOutputs);
  if (inputArrangement_ != nullptr)
    inputArrangement_->type = SpeakerArrangementForChannels(cEffect.numInputs);
  if (outputArrangement_ != nullptr)
    outputArrangement_->type = SpeakerArrangementForChannels(cEffect.numOutputs);
  setUniqueID(app_.GetDocument()->GetUniqueId());
  setEditor(new qn_vst_editor(this, top_->PanelStructure(), Header()->editorWidth,
                              Header()->editorHeight, app_.Speaker()));
  // Idle clients (hosted editors among them) are served from the host's idle calls; the
  // DSP-to-GUI queue from those and, when none come, from the timer's own thread.
  needIdle();
  return true;
}

// No block runs in it: effClose saw none, or left the instance to the block that never ended
// until it let go (then on LeftToTheBlock's thread, its editor and document gone already).
QnVst::~QnVst() {
  // What its end says is logged, and kept with it: never shown by another instance.
  const platform::SpeakingFor speaking(app_.Speaker());
  // First: no tick of this instance runs from here on, on any thread.
  app_.StopTicks();
  SuspendBlocks();
  app_.ShutdownGraph();
  TakeDownDocument();
  while (!hostParameters_.empty()) hostParameters_.pop_back();
  deallocateArrangement(&inputArrangement_);
  deallocateArrangement(&outputArrangement_);
}

bool QnVst::Close() {
  {
    const platform::SpeakingFor speaking(app_.Speaker());
    app_.StopTicks();
    // A block between its hand-shake and its return (in its own host calls) uses the instance
    // too: it is left to that block as one the hand-shake never saw end.
    if (SuspendBlocks() && !inBlockCall_.load()) return true;
    app_.AbandonEngine();
    TakeDownDocument();
  }
  LeftToTheBlock::Leave(std::unique_ptr<vst2::AudioEffect>(this),
                        [this] { return !inBlockCall_.load(); });
  return false;
}

// The editor's windows and the document belong to the host's thread; no block touches them.
void QnVst::TakeDownDocument() {
  setEditor(nullptr);
  if (top_ != nullptr) top_->AttachPlugin(nullptr);
  app_.DeleteDocument();
  top_ = nullptr;
}

void QnVst::BuildHostParameters() {
  for (HostParameterSource* source : top_->CollectHostParameters()) {
    if (source != nullptr) hostParameters_.push_back(std::make_unique<param_info_new>(*source));
  }
  SortHostParameters(hostParameters_);
  for (std::size_t i = 0; i < hostParameters_.size(); ++i) {
    hostParameters_[i]->Init(this, static_cast<std::int32_t>(i), &program_);
  }
  numParams = static_cast<std::int32_t>(hostParameters_.size());
  cEffect.numParams = numParams;
  programParameter_.Init(top_);
  deferred_ = std::make_unique<PointerMailbox<vst_parameter>>(hostParameters_.size() + 1);
  pendingHostCalls_ = std::make_unique<PendingHostCalls>(hostParameters_.size());
}

const ProjectHeader* QnVst::Header() const {
  const CQuillonDocVST* document = app_.GetDocument();
  return document != nullptr ? &document->Header() : nullptr;
}

param_info_new* QnVst::HostParameter(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= hostParameters_.size()) return nullptr;
  return hostParameters_[static_cast<std::size_t>(index)].get();
}

namespace {

// Calls hosts make on the audio thread take no lock (setProgram locks only on the GUI thread);
// effClose deletes the object and its lock, or leaves it to a block still inside.
bool TakesDocumentLock(std::int32_t opcode) {
  using namespace vst2;
  switch (opcode) {
    case effClose:
    case effSetProgram:
    case effGetProgram:
    case effProcessEvents:
    case effSetBypass:
    case effGetTailSize:
    case effStartProcess:
    case effStopProcess:
      return false;
    default:
      return true;
  }
}

// The calls in which the host tells or drives the plug-in: what waits for a host call may go in
// them. In the others it asks for something, perhaps under a lock its callbacks take.
bool CarriesHostCalls(std::int32_t opcode) {
  using namespace vst2;
  switch (opcode) {
    case effOpen:
    case effSetProgram:
    case effSetProgramName:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
    case effEditOpen:
    case effEditClose:
    case effEditMouse:
    case effEditKey:
    case effEditIdle:
    case effEditTop:
    case effEditSleep:
    case effSetChunk:
    case effCopyProgram:
    case effSetSpeakerArrangement:
    case effSetBypass:
    case effIdle:
    case effEditKeyDown:
    case effEditKeyUp:
    case effBeginSetProgram:
    case effEndSetProgram:
    case effStartProcess:
    case effStopProcess:
    case effBeginLoadBank:
    case effBeginLoadProgram:
      return true;
    default:
      return false;
  }
}

// Set while the calling thread serves a host call in which the host asks for something.
thread_local bool tHostAsks = false;

class HostAsks {
 public:
  explicit HostAsks(bool asks) : was_(tHostAsks) { tHostAsks = was_ || asks; }
  ~HostAsks() { tHostAsks = was_; }
  HostAsks(const HostAsks&) = delete;
  HostAsks& operator=(const HostAsks&) = delete;

 private:
  bool was_;
};

bool IsIdleOrEditorCall(std::int32_t opcode) {
  using namespace vst2;
  return opcode == effIdle || (opcode >= effEditGetRect && opcode <= effEditSleep) ||
         opcode == effEditKeyDown || opcode == effEditKeyUp;
}

// The document's lock, wholly let go of while the editor waits on another program (an input
// method's server): the host's other threads and instances never wait for that program.
class DocumentHeld final : public platform::HeldAroundIdle {
 public:
  explicit DocumentHeld(DocumentLock& lock) : lock_(lock) {}
  void Release() override {
    for (; lock_.HeldByCaller(); ++depth_) lock_.unlock();
  }
  void Retake() override {
    for (; depth_ > 0; --depth_) lock_.lock();
  }

 private:
  DocumentLock& lock_;
  int depth_ = 0;
};

}  // namespace

std::intptr_t QnVst::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                void* ptr, float opt) {
  if (opcode == vst2::effClose) {
    if (!Close()) return 1;
    // The takes its graph handed over end side by side: the host's close waits for them.
    const void* owner = static_cast<const IQnShellDsp*>(&app_);
    const std::intptr_t result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    platform::take_ends::WaitFor(owner);
    return result;
  }
  const HostAsks asks(!CarriesHostCalls(opcode));
  std::intptr_t result = 0;
  if (!TakesDocumentLock(opcode)) {
    result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  } else {
    const platform::SpeakingFor speaking(app_.Speaker());
    // Both outside the document's lock: moving the timer waits for a tick of this instance on
    // another thread, which takes that lock, and a pump ticks other instances, each under its own.
    FollowHostThread(opcode);
    if (opcode == vst2::effEditIdle || opcode == vst2::effIdle) PumpGuiTimer();
    if (opcode == vst2::effGetChunk) AwaitHeldMidi();
    const std::lock_guard lock(app_.DocumentMutex());
    DocumentHeld held(app_.DocumentMutex());
    const platform::HoldingAroundIdle holding(held);
    // The windows' part of ticks runs on the thread the host opens the editor on.
    const bool opening = opcode == vst2::effEditOpen && editor != nullptr && !editor->isOpen();
    if (opening) app_.SetEditorThread(true);
    result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    if (opening && !editor->isOpen()) app_.SetEditorThread(false);
    if (opcode == vst2::effEditClose) app_.SetEditorThread(false);
  }
  // With the document's lock released: the host's thread sends what our ticks left for it.
  SendIfCarried();
  return result;
}

void QnVst::FollowHostThread(std::int32_t opcode) {
  if (opcode == vst2::effOpen) {
    awaitingHostThread_.store(true);
  } else if (!IsIdleOrEditorCall(opcode) || !awaitingHostThread_.exchange(false)) {
    return;
  }
  if (!app_.IsGuiThread()) app_.BindToCallingThread();
}

// The document's thread runs its timer, with every instance it drives; an idle call from any
// other thread ticks this instance when a tick is due, so its displays never freeze.
void QnVst::PumpGuiTimer() {
  if (app_.IsGuiThread())
    platform::TimerPump::Instance().Pump();
  else
    app_.TickIfDue();
}

void QnVst::Defer(vst_parameter& parameter) {
  if (!deferred_) return;
  deferred_->Post(&parameter);
  app_.WantTick();
}

void QnVst::setParameter(std::int32_t index, float value) {
  param_info_new* parameter = HostParameter(index);
  if (parameter == nullptr) return;
  if (parameter->Source().IsProgram()) {
    pendingHostCalls_->Heard(index);
    if (const std::optional<std::int32_t> program = ProgramOfNormalized(value))
      setProgram(*program);
    return;
  }
  // Its place in the order: when the call is made, whatever thread it is on.
  const ChangeStamp stamp = order_.Next();
  pendingHostCalls_->Heard(index);  // the host knows its own value
  if (app_.IsGuiThread()) {
    {
      const platform::SpeakingFor speaking(app_.Speaker());
      const std::lock_guard lock(app_.DocumentMutex());
      // What happened before this call first: the value lands in the program that sounds.
      SyncDocument();
      if (value != parameter->GetValue()) {
        parameter->SetFromHost(value, stamp);
        TakeHostChangesAtNextBlock();
      }
    }
    SendIfCarried();
    return;
  }
  const SharedEngine::Use engine = app_.UseEngine();
  parameter->QueueFromHost(value, engine.get(), program_.Program(), stamp);
  if (!engine) Defer(*parameter);
  app_.WantTick();  // the document takes the host's value in
}

// The newest change, from the moment it is made or applied; its automation may still wait for
// the next block or host call.
float QnVst::getParameter(std::int32_t index) {
  const HostAsks asks(true);
  const param_info_new* parameter = HostParameter(index);
  if (parameter == nullptr) return 0.0f;
  return parameter->GetValue();
}

// Its place in the order: when the call is made, whatever thread it is on. A call to the program
// already chosen still travels, as the newer choice: an earlier one still on its way is dropped.
void QnVst::setProgram(std::int32_t program) {
  if (top_ == nullptr || program < 0 || program >= numPrograms) return;
  const ChangeStamp stamp = order_.Next();
  NoteHostProgram(stamp);
  if (!program_.Offer(program, stamp)) return;  // a later call was made meanwhile
  if (app_.IsGuiThread()) {
    {
      const platform::SpeakingFor speaking(app_.Speaker());
      const std::lock_guard lock(app_.DocumentMutex());
      SyncDocument();
      top_->SetProgram(program, stamp);
      TakeHostChangesAtNextBlock();
    }
    SendIfCarried();
    return;
  }
  const SharedEngine::Use engine = app_.UseEngine();
  programParameter_.QueueFromHost(program, engine.get(), stamp);
  if (!engine) Defer(programParameter_);
  app_.WantTick();
}

// Before the document can follow it, on whatever road: it then knows the choice for the host's.
void QnVst::NoteHostProgram(ChangeStamp stamp) {
  ChangeStamp held = hostProgram_.load(std::memory_order_acquire);
  while (held < stamp && !hostProgram_.compare_exchange_weak(held, stamp)) {
  }
}

// The document's program is one the host chose, or one its later choice replaced, and the value
// is the one the program held then: the host reads the values of its own choice again itself.
bool QnVst::ShowsHostsProgram(const PatchParameter_base& parameter) const {
  const CPatchManager* patches = parameter.Manager();
  const ChangeStamp program = patches != nullptr ? patches->GetProgramStamp() : kNoStamp;
  return program != kNoStamp && program <= hostProgram_.load(std::memory_order_acquire) &&
         parameter.StampOf(-1) <= program;
}

// The document follows through "pat2" at its next tick; the host may ask before that. Another
// structure's programs, and programs the host cannot select, are not the plug-in's.
void QnVst::SetCurrentProgram(std::int32_t structure, std::int32_t program, ChangeStamp stamp) {
  if (structure == programsHandle_ && program >= 0 && program < numPrograms)
    program_.Offer(program, stamp);
}

void QnVst::ApplyDeferredHostChanges() {
  if (syncing_ || !deferred_) return;
  syncing_ = true;
  deferred_->Drain([this](vst_parameter* parameter) {
    if (parameter->ApplyDeferred()) TakeHostChangesAtNextBlock();
  });
  syncing_ = false;
}

void QnVst::TakeHostChangesAtNextBlock() {
  if (QnAudioMaster* engine = app_.Engine()) engine->TakeQueueAtNextBlock();
}

void QnVst::OnEngineGone() {
  for (auto& parameter : hostParameters_) {
    if (parameter->IsPending()) Defer(*parameter);
  }
  if (programParameter_.IsPending()) Defer(programParameter_);
}

void QnVst::setProgramName(const char* name) {
  if (top_ != nullptr) top_->SetProgramName(AnsiToWstring(name));
}

void QnVst::getProgramName(std::string& name) {
  getProgramNameIndexed(0, program_.Program(), name);
}

bool QnVst::getProgramNameIndexed(std::int32_t, std::int32_t index, std::string& text) {
  if (top_ == nullptr || index < 0 || index >= numPrograms) return false;
  text = WstringToAnsi(top_->GetProgramName(index));
  return true;
}

bool QnVst::copyProgram(std::int32_t destination) {
  if (top_ == nullptr || destination < 0 || destination >= numPrograms) return false;
  SyncDocument();  // the program the host hears, with its values
  top_->CopyPatchNames(destination, destination);
  return true;
}

void QnVst::getParameterLabel(std::int32_t index, std::string& label) {
  if (const param_info_new* parameter = HostParameter(index)) {
    label = WstringToAnsi(parameter->GetLabel());
  }
}

void QnVst::getParameterDisplay(std::int32_t index, std::string& text) {
  if (const param_info_new* parameter = HostParameter(index)) {
    text = WstringToAnsi(parameter->GetDisplay());
  }
}

void QnVst::getParameterName(std::int32_t index, std::string& text) {
  if (const param_info_new* parameter = HostParameter(index)) {
    text = WstringToAnsi(parameter->GetName());
  }
}

bool QnVst::canParameterBeAutomated(std::int32_t index) {
  const param_info_new* parameter = HostParameter(index);
  return parameter != nullptr && parameter->IsAutomatable() && !parameter->ExcludedFromAutomation();
}

void QnVst::OnValueStored(const PatchParameter_base& parameter, std::int32_t patch) {
  if (param_info_new* wrapper = HostParameter(parameter.HostParameterIndex()))
    wrapper->ShowDocumentValue(patch);
}

// The host hears of a change made on the DSP side before it reads it back (getParameter sends
// what waits); the document's report of it later tells the host nothing more. One that left the
// value as it was is not sent: the host knows that value already.
void QnVst::OnHostValueChanged(std::int32_t index, std::int32_t patch, float normalised,
                               ChangeStamp stamp, bool madeHere, bool moved) {
  param_info_new* wrapper = HostParameter(index);
  if (wrapper == nullptr || !wrapper->Show(patch, normalised, stamp) || !madeHere) return;
  wrapper->ToldHost(stamp);
  if (moved && pendingHostCalls_) pendingHostCalls_->Automate(index, normalised);
}

void QnVst::OnParameterChangedByEditor(std::int32_t index, float value) {
  if (param_info_new* parameter = HostParameter(index)) parameter->AutomateHost(value);
}

// Every field change may move the value the host knows; AutomateHost drops equal values. What the
// host set itself (a chunk, a program) it is not told of: it would record automation nobody made.
void QnVst::OnParameterChanged(PatchParameter_base& parameter, std::int32_t) {
  param_info_new* wrapper = HostParameter(parameter.HostParameterIndex());
  if (wrapper == nullptr) return;
  wrapper->AutomateHost(parameter.GetNormalized(-1, 0),
                        loadingHostChunk_ || ShowsHostsProgram(parameter));
}

void QnVst::AutomateHost(std::int32_t index, float value) {
  if (!pendingHostCalls_) return;
  pendingHostCalls_->Automate(index, value);
  SendIfCarried();
}

void QnVst::UpdateHostDisplay() {
  if (!pendingHostCalls_) return;
  pendingHostCalls_->UpdateDisplay();
  SendIfCarried();
}

bool QnVst::OnAudioThread() const {
  return blockThread_.load(std::memory_order_relaxed) == std::this_thread::get_id() &&
         !app_.IsGuiThread();
}

// Not on our timer's thread, nor inside a call in which the host asks for something; on the audio
// thread automation goes at the next block's start, and the display update waits for a call on
// another thread. Nor does the display update go under the document's lock: a host reading the
// values in its callback, or waiting there for a thread of its own that reads them, would read a
// change half made or wait for us; whoever lets go of the lock sends it.
void QnVst::SendIfCarried() {
  if (tHostAsks || platform::OnTimerThread() || OnAudioThread()) return;
  SendPendingHostCalls(!app_.DocumentMutex().HeldByCaller());
}

void QnVst::SendPendingHostCalls(bool withDisplay) {
  if (!pendingHostCalls_ || !pendingHostCalls_->Waiting(withDisplay)) return;
  pendingHostCalls_->Send(
      withDisplay,
      [this](std::int32_t index, float value) {
        callHost(vst2::audioMasterAutomate, index, 0, nullptr, value);
      },
      [this] { updateDisplay(); });
}

std::intptr_t QnVst::CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                              void* ptr, float option) {
  return platform::OnTimerThread() ? 0 : callHost(opcode, index, value, ptr, option);
}

// The plug-in's program is the newest choice: the document takes it where newer than its own, as
// it does the host's values still on their way, so that a save holds them.
void QnVst::OnDspReportsRead() {
  const bool was = std::exchange(syncing_, true);
  const NumberedProgram::Choice program = program_.Read();
  if (top_ != nullptr) top_->FollowProgram(program.program, program.stamp);
  for (auto& parameter : hostParameters_) parameter->ShareWithDocument();
  syncing_ = was;
}

void QnVst::SyncDocument() {
  if (syncing_) return;
  ApplyDeferredHostChanges();
  app_.DrainDspMessages();
}

std::int32_t QnVst::getChunk(void** data, bool isPreset) {
  if (top_ == nullptr) return 0;
  SyncDocument();
  chunk_ = top_->SavePatchMemory(isPreset);
  *data = chunk_.empty() ? nullptr : chunk_.data();
  return static_cast<std::int32_t>(chunk_.size());
}

std::int32_t QnVst::setChunk(void* data, std::int32_t byteSize, bool isPreset) {
  if (top_ == nullptr || data == nullptr || byteSize <= 0) return 0;
  const std::span<const std::uint8_t> block(static_cast<const std::uint8_t*>(data),
                                            static_cast<std::size_t>(byteSize));
  SyncDocument();
  // Each value the chunk holds is a change made now: newer than the host's values on their way.
  loadingHostChunk_ = true;
  const bool loaded = top_->LoadPatchMemory(block, isPreset);
  loadingHostChunk_ = false;
  if (!loaded) return 0;
  TakeHostChangesAtNextBlock();
  return 1;
}

std::u16string QnVst::SpeakerName() const {
  if (!top_->Title().empty()) return top_->Title();
  if (!Header()->productText.empty()) return Header()->productText;
  return platform::Utf8ToUtf16(app_.LibraryPath().stem().string());
}

bool QnVst::getEffectName(std::string& name) {
  name = top_ != nullptr ? WstringToAnsi(top_->Title()) : std::string();
  return true;
}

bool QnVst::getVendorString(std::string& text) {
  text = WstringToAnsi(app_.GetProductText());
  return true;
}

bool QnVst::getProductString(std::string& text) {
  text = Header() != nullptr ? WstringToAnsi(Header()->productText) : std::string();
  return true;
}

}  // namespace quillon
