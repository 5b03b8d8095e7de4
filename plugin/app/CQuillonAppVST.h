#pragma once
// The application object of the VST plug-in: the base application plus its plug-in object and
// the project document read from the plug-in's own library file. GUI thread unless noted.

#include <memory>

#include "plugin/app/CQuillonAppBase.h"
#include "plugin/project/CQuillonDocBase.h"

namespace quillon {

class QnVst;

class CQuillonAppVST : public CQuillonAppBase {
 public:
  CQuillonAppVST(QnVst* plugin, std::filesystem::path libraryPath);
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

 protected:
  HandleRegistry* GetHandleRegistry() override;
  void OnGuiTick() override;

 private:
  QnVst* plugin_;
  std::unique_ptr<CQuillonDocVST> document_;
};

}  // namespace quillon
