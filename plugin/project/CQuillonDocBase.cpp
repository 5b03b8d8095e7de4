#include "plugin/project/CQuillonDocBase.h"

#include "document/files/imbedded_file.h"
#include "engine/master/QnAudioMaster.h"
#include "engine/text/FourCC.h"
#include "panel/skins/SkinManager.h"
#include "platform/archive/LoadingFileVersion.h"
#include "plugin/app/CQuillonAppBase.h"
#include "registry/ModuleFactory.h"

namespace quillon {
namespace {

// Puts the current file version back however the load ends.
struct LoadingVersionRestore {
  ~LoadingVersionRestore() { SetLoadingFileVersion(kCurrentFileVersion); }
};

}  // namespace

CQuillonDocBase::CQuillonDocBase(CQuillonAppBase& app) : app_(app) {}

CQuillonDocBase::~CQuillonDocBase() { DeleteContents(); }

void CQuillonDocBase::DeleteContents() {
  root_.reset();
  looseObjects_.clear();
  loaded_ = false;
}

bool CQuillonDocBase::Load(platform::CArchive& ar) {
  LoadingVersionRestore restore;
  EmbeddedFileList embedded;
  if (!ReadProjectHeader(ar, header_, embedded)) return false;
  // The panel draws in the project's skins; the manager keeps the first of each name.
  skins::SkinManager::Instance().AddStoredSkins(header_.skins);
  app_.ExtractEmbeddedFiles(std::move(embedded));
  const ProjectTreeReader reader = GetProjectTreeReader();
  if (reader == nullptr) {
    throw platform::CArchiveException(platform::CArchiveException::badClass, ar.GetFileName(),
                                      ar.GetPosition(),
                                      "this build has no reader for the document tree");
  }
  root_ = reader(ar, header_.version, *this);
  looseObjects_ = ar.FinishLoad();
  loaded_ = true;
  ModuleFactory::Instance().PruneProjectModuleInfos();
  return root_ != nullptr;
}

std::int32_t CQuillonDocBase::GetUniqueId() const { return StringToFourcc(header_.uniqueIdText); }

void CQuillonDocBase::AddIdleClient(IdleClient* client) { app_.AddIdleClient(client); }

IQnAudioMaster* CQuillonDocBase::GetEngine() { return app_.Engine(); }

// Document-side senders write only while an engine exists to read what they send, and only
// from the thread that may write the queue now.
interThreadQue* CQuillonDocBase::GetGuiToDspQueue() {
  return app_.Engine() != nullptr && app_.MayWriteGuiToDsp() ? &app_.GuiToDspQueue() : nullptr;
}

void CQuillonDocBase::RemoveIdleClient(IdleClient* client) { app_.RemoveIdleClient(client); }

// The rule that lets a caller write the GUI-to-DSP queue.
std::optional<bool> CQuillonDocBase::CallerMayTouch() const { return app_.MayWriteGuiToDsp(); }

ProtectedFile* CQuillonDocBase::OpenProtectedFile(const std::u16string& name) {
  return app_.OpenProtectedFile(name);
}

std::u16string CQuillonDocBase::ResolveFilename(const std::u16string& name,
                                                const std::u16string& extension) {
  return app_.ResolveFilename(name, extension);
}

QueueLoads CQuillonDocBase::TakeQueueLoads() { return app_.TakeQueueLoads(); }

}  // namespace quillon
