// The VST application's side of the engine life cycle: the graph of its document, the host block
// size, the output fade and the plug-in object's host IO modules.
#include "engine/master/QnAudioMaster.h"
#include "plugin/app/CQuillonAppVST.h"
#include "plugin/io/ug_vst_out.h"
#include "plugin/vst/QnVst.h"

namespace quillon {

HostGraph* CQuillonAppVST::GetHostGraph() { return document_ ? document_->GetHostGraph() : nullptr; }

bool CQuillonAppVST::SetBlockSize(QnAudioMaster& engine) {
  engine.ChooseBlockSize(plugin_ != nullptr ? plugin_->getBlockSize() : QnAudioMaster::kDefaultBlockSize);
  return true;
}

void CQuillonAppVST::OnEngineDeleted() {
  if (plugin_ != nullptr) plugin_->OnEngineGone();
}

// Audio thread. Without an output module no block could fade, so the fade is complete at once.
void CQuillonAppVST::StartOutputFade(bool fadeOut) {
  ug_vst_out* output = plugin_ != nullptr ? plugin_->VstOutput() : nullptr;
  if (output != nullptr) {
    output->StartFade(fadeOut);
  } else if (fadeOut && Engine() != nullptr) {
    Engine()->OnFadeOutComplete();
  }
}

void CQuillonAppVST::RegisterVstInput(ug_vst_in* module, bool add) {
  if (plugin_ != nullptr) plugin_->RegisterVstInput(module, add);
}

void CQuillonAppVST::RegisterVstOutput(ug_vst_out* module, bool add) {
  if (plugin_ != nullptr) plugin_->RegisterVstOutput(module, add);
}

bool CQuillonAppVST::IsReplacing() const { return plugin_ == nullptr || plugin_->IsReplacing(); }

void CQuillonAppVST::Restart() {
  if (plugin_ != nullptr) plugin_->resume();
}

// The fade cleared running from inside a block that may still be running: wait for it to end
// before the graph goes.
void CQuillonAppVST::StopForRestart() {
  if (plugin_ != nullptr) plugin_->WaitForFadeout();
  ShutdownGraph();
  Restart();
}

void CQuillonAppVST::FadeOutAndStop() {
  if (Engine() == nullptr) return;
  Engine()->RequestFade();
  if (plugin_ != nullptr) plugin_->WaitForFadeout();
  ShutdownGraph();
}

void CQuillonAppVST::FadeAndRestart() {
  FadeOutAndStop();
  Restart();
}

}  // namespace quillon
