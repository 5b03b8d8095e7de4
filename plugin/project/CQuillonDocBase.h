#pragma once
// The project document of one plug-in instance: the header values of the project and the loaded
// document tree, whose first enabled structure is the user's top structure. Document objects
// reach it as their IDocument (handles, idle list). GUI thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "document/docob/IDocument.h"
#include "engine/handles/HandleRegistry.h"
#include "platform/archive/CArchive.h"
#include "plugin/editor/AboutBox.h"
#include "plugin/project/HostStructure.h"
#include "plugin/project/ProjectHeader.h"

namespace quillon {

class CQuillonAppBase;

class CQuillonDocBase : public IDocument {
 public:
  explicit CQuillonDocBase(CQuillonAppBase& app);
  ~CQuillonDocBase() override;

  // Reads the header, hands the embedded files to the application, then reads the tree with the
  // installed ProjectTreeReader. False for a refused version (the user was told). Archive errors
  // propagate; the loading file version is the current one again on every exit.
  bool Load(platform::CArchive& ar);
  void DeleteContents();

  // The top structure, or null.
  HostStructure* GetRootContainer() { return root_ ? root_->TopStructure() : nullptr; }
  bool HasNoRoot() const { return root_ == nullptr; }
  HostGraph* GetHostGraph() { return root_ ? root_->Graph() : nullptr; }
  const ProjectHeader& Header() const { return header_; }
  // The unique id text padded with blanks to four characters, first character most significant.
  std::int32_t GetUniqueId() const;

  HandleRegistry& GetHandleRegistry() override { return handles_; }
  void AddIdleClient(IdleClient* client) override;
  void RemoveIdleClient(IdleClient* client) override;
  std::optional<bool> CallerMayTouch() const override;
  bool IsLoaded() const override { return loaded_; }
  IQnAudioMaster* GetEngine() override;
  interThreadQue* GetGuiToDspQueue() override;
  ProtectedFile* OpenProtectedFile(const std::u16string& name) override;
  std::u16string ResolveFilename(const std::u16string& name,
                                 const std::u16string& extension) override;
  QueueLoads TakeQueueLoads() override;
  std::u16string GetUniqueIdText() const override { return header_.uniqueIdText; }
  std::u16string GetAboutText() const override { return header_.aboutText; }
  void ShowAboutBox() override { aboutBoxes_.Show(header_.aboutText); }
  void EndAboutBoxes() override { aboutBoxes_.EndAll(); }

 protected:
  CQuillonAppBase& app_;

 private:
  ProjectHeader header_;
  HandleRegistry handles_;  // outlives the tree, whose objects leave it when they go
  std::unique_ptr<LoadedProject> root_;
  std::vector<std::unique_ptr<platform::CObject>> looseObjects_;  // read, kept by no object
  bool loaded_ = false;
  AboutBoxes aboutBoxes_;  // last: its dialogs end before the rest goes
};

class CQuillonDocVST : public CQuillonDocBase {
 public:
  static constexpr const char* kProjectResourceType = "QN1";
  static constexpr std::int32_t kProjectResourceId = 165;

  using CQuillonDocBase::CQuillonDocBase;

  // Finds the project in the resources of `libraryPath`, unscrambles a copy and loads it. Every
  // failure (no resource, a refused version, a damaged archive) is shown to the user and answers
  // false; nothing is thrown.
  bool LoadFromResource(const std::filesystem::path& libraryPath);
};

// The project a plug-in library file carries, unscrambled; nullopt when it carries none or it
// cannot be read. Any thread.
std::optional<std::vector<std::uint8_t>> ReadBundledProject(
    const std::filesystem::path& libraryPath);

// "<file name without folder and extension>: Can't find plugin resource data.", then how to bundle
// a project into the plug-in.
std::u16string MissingResourceMessage(const std::filesystem::path& libraryPath);

}  // namespace quillon
