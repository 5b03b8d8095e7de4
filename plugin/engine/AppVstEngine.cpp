// The VST application's side of the engine life cycle: the graph of its document, the host block
// size, the output fade and the owner's host IO modules.
#include "engine/master/QnAudioMaster.h"
#include "plugin/app/CQuillonAppVST.h"

namespace quillon {

HostGraph* CQuillonAppVST::GetHostGraph() {
  return document_ ? document_->GetHostGraph() : nullptr;
}

bool CQuillonAppVST::SetBlockSize(QnAudioMaster& engine) {
  engine.ChooseBlockSize(owner_.HostBlockSize());
  return true;
}

void CQuillonAppVST::OnEngineDeleted() { owner_.OnEngineGone(); }

// Audio thread. Without an output module no block could fade, so the fade is complete at once.
void CQuillonAppVST::StartOutputFade(bool fadeOut) {
  if (!owner_.StartOutputFade(fadeOut) && fadeOut && Engine() != nullptr)
    Engine()->OnFadeOutComplete();
}

void CQuillonAppVST::RegisterVstInput(ug_vst_in* module, bool add) {
  owner_.RegisterVstInput(module, add);
}

void CQuillonAppVST::RegisterVstOutput(ug_vst_out* module, bool add) {
  owner_.RegisterVstOutput(module, add);
}

bool CQuillonAppVST::IsReplacing() const { return owner_.IsReplacing(); }

// The fade cleared running from inside a block that may still be running: the graph goes at the
// first tick after that block.
void CQuillonAppVST::StopForRestart() {
  fadeEnded_.store(false);
  restartWaiting_.store(true);
  CompleteEngineWork();
}

// While blocks run, the fade stops them; the host's suspend has stopped them already.
void CQuillonAppVST::FadeOutAndStop() {
  if (Engine() == nullptr) return;
  stopWaiting_.store(true);
  if (owner_.BlocksRunning()) Engine()->RequestFade();
  CompleteEngineWork();
}

bool CQuillonAppVST::EngineWorkWaiting() const {
  return (stopWaiting_.load() || restartWaiting_.load() || fadeEnded_.load()) &&
         !owner_.BlocksRunning();
}

void CQuillonAppVST::CompleteEngineWork() {
  if (!stopWaiting_.load() && !restartWaiting_.load()) return;
  if (!owner_.BlocksStopped()) return;
  stopWaiting_.store(false);
  const bool restart = restartWaiting_.exchange(false);
  ShutdownGraph();
  if (restart) owner_.RestartEngine();
}

bool CQuillonAppVST::TakeEngineWork() {
  fadeEnded_.store(false);
  const bool stop = stopWaiting_.exchange(false);
  return restartWaiting_.exchange(false) || stop;
}

}  // namespace quillon
