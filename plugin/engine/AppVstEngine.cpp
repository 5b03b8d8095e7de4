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

// The fade cleared running from inside a block that may still be running: wait for it to end
// before the graph goes.
void CQuillonAppVST::StopForRestart() {
  owner_.WaitForFadeout();
  ShutdownGraph();
  owner_.RestartEngine();
}

void CQuillonAppVST::FadeOutAndStop() {
  if (Engine() == nullptr) return;
  Engine()->RequestFade();
  owner_.WaitForFadeout();
  ShutdownGraph();
}

void CQuillonAppVST::FadeAndRestart() {
  FadeOutAndStop();
  owner_.RestartEngine();
}

}  // namespace quillon
