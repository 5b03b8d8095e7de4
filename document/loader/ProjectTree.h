#pragma once
// The document tree of a project: reads the root structure from a loading archive (positioned
// after the project header, the file version already set), reads the project's module-type list,
// checks the tree and completes it: parents linked, module types and pins rebound to the
// registered types, handles registered, parameters connected. Then the file version is back at
// 120960 and the project types nobody needs are pruned.
//
// A damaged tree (a module type no one registered, a wire without both plugs or not from an
// output to an input of its datatype, boundary plugs that do not pair back or disagree, an object
// of the wrong class) is refused whole with a CArchiveException naming the module and the fault;
// nothing of it stays behind. A plug whose pin its type lacks keeps the description it stored.
//
// The tree keeps what the archive left unowned (shared pin descriptions, module-type records,
// stored types whose id was taken, whose pins such plugs may still use) as long as the root
// lives. GUI thread, under the construction lock.

#include <memory>
#include <string>
#include <vector>

#include "document/structure/CContainer.h"
#include "platform/archive/CArchive.h"
#include "registry/ModuleFactory.h"

namespace quillon {

class IDocument;

// A sound archive whose content the plug-in cannot load (a module type nobody registers, a wire
// that cannot carry a signal): Reason() names the module and the fault for the user.
class ProjectRefusal final : public platform::CArchiveException {
 public:
  ProjectRefusal(const platform::CArchive& ar, Cause cause, const std::string& reason);
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

class ProjectTree {
 public:
  ProjectTree() = default;
  ProjectTree(ProjectTree&&) noexcept = default;
  ProjectTree& operator=(ProjectTree&&) noexcept;
  // The root first (it may point into the rest), then what the archive left.
  ~ProjectTree();

  // Reads and completes the tree for `document`.
  static ProjectTree Load(platform::CArchive& ar, IDocument& document);

  CContainer* Root() const { return root_.get(); }

 private:
  void Clear();
  // Takes the stored types whose id is registered already; answers the rest.
  ModuleFactory::PendingProjectTypes KeepShadowedTypes(ModuleFactory::PendingProjectTypes pending);

  std::unique_ptr<CContainer> root_;
  std::vector<std::unique_ptr<platform::CObject>> leftovers_;
  std::vector<std::unique_ptr<Module_Info>> shadowedTypes_;
};

}  // namespace quillon
