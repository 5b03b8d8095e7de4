/*
 * Ties the application base to one project document and to an owner that answers the host calls.
 * Until InitInstance has made the document, handle lookups answer null and the vendor text is
 * empty. The base's RunTick dispatches the DSP reports first and calls OnGuiTick last, both under
 * the document's lock.
 */
#include "plugin/app/CQuillonAppVST.h"

#include "engine/master/QnAudioMaster.h"
#include "plugin/engine/HostGraph.h"
#include "registry/ModuleFactory.h"

namespace quillon {

CQuillonAppVST::CQuillonAppVST(IAppOwner& owner, std::filesystem::path libraryPath)
    : CQuillonAppBase(std::move(libraryPath)), owner_(owner) {}

// The document holds a reference to this object, so it goes while the overrides and the base's
// members still exist.
CQuillonAppVST::~CQuillonAppVST() { document_.reset(); }

int CQuillonAppVST::InitInstance() {
  if (CQuillonAppBase::InitInstance() != 1) return 0;
  if (LibraryPath().empty()) return 0;
  document_ = std::make_unique<CQuillonDocVST>(*this);
  const bool loaded = document_->LoadFromResource(LibraryPath());
  ModuleRegistry().SetProjectInstalled();
  if (HostGraph* graph = GetHostGraph()) graph->AddHostIoModules(ModuleRegistry());
  // A failed load answers 0 but keeps the document and the joined timer.
  return loaded ? 1 : 0;
}

void CQuillonAppVST::GetHostStrings(std::u16string& vendor, std::u16string& second) {
  vendor = document_ ? document_->Header().vendorText : std::u16string();
  second.clear();
}

HandleRegistry* CQuillonAppVST::GetHandleRegistry() {
  return document_ ? &document_->GetHandleRegistry() : nullptr;
}

void CQuillonAppVST::OnGuiTick() {
  CompleteEngineWork();
  owner_.OnGuiTick();
}

void CQuillonAppVST::DispatchDspMessages() {
  // The owner hears of the read afterwards, even when the queue was empty, and for
  // DrainDspMessages as well as ticks.
  CQuillonAppBase::DispatchDspMessages();
  owner_.OnDspReportsRead();
}

void CQuillonAppVST::RequestTimeInfo() { owner_.RequestTimeInfo(); }

const HostTimeInfo* CQuillonAppVST::GetHostTimeInfo(std::int32_t filter) {
  return owner_.HostTime(filter);
}

std::intptr_t CQuillonAppVST::CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float option) {
  return owner_.CallHost(opcode, index, value, ptr, option);
}

// Audio thread: the "fade" that follows waits for a tick, which comes at once: a restart's new
// engine takes over at the next block.
void CQuillonAppVST::OnFadeOutComplete() {
  const bool restart = Engine() != nullptr && Engine()->RestartFading();
  owner_.OnFadeOutComplete(restart);
  if (!restart) {
    WantTick();
    return;
  }
  // Set before the wake, so the woken thread already sees it.
  fadeEnded_.store(true);
  WantTickNow();
}

}  // namespace quillon
