#pragma once
// The application object of the VST plug-in: the base application plus the project document read
// from the plug-in's own library file. It reaches the plug-in object that owns it through IAppOwner
// only. GUI thread unless noted.

#include <atomic>
#include <memory>

#include "plugin/app/CQuillonAppBase.h"
#include "plugin/app/IAppOwner.h"
#include "plugin/project/CQuillonDocBase.h"

namespace quillon {

class CQuillonAppVST : public CQuillonAppBase, public IHostIoPort, public IPluginProgram {
 public:
  CQuillonAppVST(IAppOwner& owner, std::filesystem::path libraryPath);
  ~CQuillonAppVST() override;

  // Records the GUI thread, joins the timer and loads the project; the project counts as
  // installed in this process afterwards, whatever the result. Answers 1 when a root was read.
  int InitInstance() override;
  CQuillonDocVST* GetDocument() const { return document_.get(); }
  void DeleteDocument() { document_.reset(); }

  // IQnShellDsp.
  void RequestTimeInfo() override;
  void GetHostStrings(std::u16string& vendor, std::u16string& second) override;
  void StopForRestart() override;
  const HostTimeInfo* GetHostTimeInfo(std::int32_t filter) override;
  std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                         float option) override;
  void StartOutputFade(bool fadeOut) override;
  void OnFadeOutComplete() override;

  // IHostIoPort: the owner's host IO modules and its call mode.
  void RegisterVstInput(ug_vst_in* module, bool add) override;
  void RegisterVstOutput(ug_vst_out* module, bool add) override;
  bool IsReplacing() const override;

  // IPluginProgram (audio thread): the DSP side's program change goes to the owner.
  void SetCurrentProgram(std::int32_t structure, std::int32_t program, ChangeStamp stamp) override {
    owner_.SetCurrentProgram(structure, program, stamp);
  }

  // The owner numbers the instance's changes and shows the host the DSP side's.
  ChangeStamp NextChangeStamp() override { return owner_.NextChangeStamp(); }
  void OnHostValueChanged(std::int32_t index, std::int32_t patch, float normalised,
                          ChangeStamp stamp, bool madeHere, bool moved) override {
    owner_.OnHostValueChanged(index, patch, normalised, stamp, madeHere, moved);
  }

  // Engine life cycle, VST side (GUI thread). None waits for the audio thread: FadeOutAndStop
  // fades the output to silence and StopForRestart follows a fade, and the graph goes (and, for a
  // restart, comes back) at the first tick that finds the blocks stopped, or at once when they
  // are: after the fade, or while the host has the plug-in suspended.
  void FadeOutAndStop() override;
  // A stop or restart waits for the blocks to stop; the host's resume takes it (the rebuild is
  // then its own). Clears it.
  bool TakeEngineWork();

 protected:
  HandleRegistry* GetHandleRegistry() override;
  void OnGuiTick() override;
  void DispatchDspMessages() override;
  HostGraph* GetHostGraph() override;
  bool EngineWorkWaiting() const override;
  bool SetBlockSize(QnAudioMaster& engine) override;
  void OnEngineDeleted() override;

 private:
  // Takes the graph down (and builds it again for a restart) once the blocks stopped.
  void CompleteEngineWork();

  IAppOwner& owner_;
  std::unique_ptr<CQuillonDocVST> document_;
  // Written under the document's lock; read by the timer's thread to know when to poll. A "stop"
  // waits: the graph goes. A restart's fade ended: the graph goes and comes back.
  std::atomic<bool> stopWaiting_{false};
  std::atomic<bool> restartWaiting_{false};
  // A restart's fade ended (audio thread) and its "fade" is not read yet.
  std::atomic<bool> fadeEnded_{false};
};

}  // namespace quillon
