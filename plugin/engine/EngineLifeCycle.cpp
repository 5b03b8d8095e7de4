// The application's engine life cycle: build and start, mark running and stopped, take down, and
// the restart a module asks for. GUI thread; the engine pointer changes only while no block runs
// on it (the plug-in object's hand-shake, or a fade that has reached silence), and the engine goes
// only once no host call on another thread uses it (SharedEngine).
#include <exception>
#include <mutex>

#include "engine/master/QnAudioMaster.h"
#include "engine/module/FeedbackTrace.h"
#include "engine/module/ug_base.h"
#include "platform/files/MessageLog.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "plugin/app/CQuillonAppBase.h"
#include "plugin/engine/HostGraph.h"

namespace quillon {

bool CQuillonAppBase::StartEngine() {
  HostGraph* graph = GetHostGraph();
  if (graph == nullptr || engine_) return false;
  dspLog_ = std::make_unique<DspMessageLog>(dspLogged_);
  engine_ = std::make_unique<QnAudioMaster>(sampleRate_, this);
  sharedEngine_.Publish(engine_.get());
  if (!SetBlockSize(*engine_)) {
    StopEngine();
    return false;
  }
  try {
    engine_->AdoptTopContainer(std::unique_ptr<ug_base>(graph->CreateDspGraph()));
    graph->InitialiseDspGraph();
    return true;
  } catch (const FeedbackTrace& trace) {
    ShowBuildMessage(trace.Message(), platform::MB_OK);
  } catch (const std::exception& e) {
    // Anything else the build throws must not reach the host either.
    ShowBuildMessage(u"The patch could not be built: " + platform::Utf8ToUtf16(e.what()),
                     platform::MB_OK | platform::MB_ICONERROR);
  }
  StopEngine();
  return false;
}

void CQuillonAppBase::ShowBuildMessage(const std::u16string& text, std::uint32_t type) {
  ShowMessageOnce(text, type, platform::MessageBox);
}

void CQuillonAppBase::ShowMessageOnce(const std::u16string& text, std::uint32_t type,
                                      ShowFunction show) {
  {
    // The graph may be built on another thread than the one whose timer reads "mbox" requests.
    const std::lock_guard lock(shownMessagesLock_);
    if (!shownMessages_.insert(text).second) return;
  }
  show(text, type, {}, {});
}

void CQuillonAppBase::MessageBoxFromDsp(TextPieces text, std::int32_t flags) {
  const bool logged = dspLog_ && dspLog_->Write(text, flags);
  WriteMessageBoxMessage(toGui_.PublishingStream(), text,
                         logged ? flags | kMessageBoxLogged : flags);
}

bool CQuillonAppBase::SetBlockSize(QnAudioMaster& engine) {
  engine.ChooseBlockSize(QnAudioMaster::kDefaultBlockSize);
  return true;
}

void CQuillonAppBase::EnsureEngineStarted() {
  if (!engine_ && StartEngine()) {
    engine_->Start();
    // The recorders' first takes may have made the data folder: the log never makes it again.
    platform::NoteMessageLogFolder(platform::MessageLogPath());
  }
  if (engine_) engine_->SetRunning(true);
}

bool CQuillonAppBase::IsEngineRunning() const { return engine_ != nullptr && engine_->IsRunning(); }

void CQuillonAppBase::MarkEngineStopped() {
  if (engine_) engine_->SetRunning(false);
}

void CQuillonAppBase::StopEngine() {
  if (!engine_) return;
  toGui_.Reset();
  if (HostGraph* graph = GetHostGraph()) graph->ForgetDspObjects();
  // A host call on another thread may be queuing a change into it right now.
  sharedEngine_.Retire(std::move(engine_));
  dspLog_.reset();
  OnEngineDeleted();
}

// The engine's own graph: the document may have forgotten its twins (AbandonEngine) or be gone.
void CQuillonAppBase::ShutdownGraph() {
  ug_base* root = engine_ ? engine_->TopContainer() : nullptr;
  if (root == nullptr) return;
  root->Close();
  StopEngine();
}

void CQuillonAppBase::AbandonEngine() {
  if (!engine_) return;
  if (HostGraph* graph = GetHostGraph()) graph->ForgetDspObjects();
  sharedEngine_.Publish(nullptr);
}

// While the engine runs, its output fades out and the "fade" that follows rebuilds. Otherwise no
// block will fade, so the request waits for the next resume (TakeRestartPending).
void CQuillonAppBase::RequestRestart() {
  restartPending_ = true;
  if (IsEngineRunning()) engine_->RequestFade();
}

bool CQuillonAppBase::TakeRestartPending() {
  const bool pending = restartPending_;
  restartPending_ = false;
  return pending;
}

}  // namespace quillon
