#include "document/loader/ProjectTree.h"

#include <algorithm>
#include <string>

#include "document/docob/IDocument.h"
#include "document/docob/ModuleTypeLink.h"
#include "document/iterators/it_doc_ob.h"
#include "document/plugs/CPlugIO4.h"
#include "document/wires/CLine2.h"
#include "engine/handles/HandleRegistry.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"

namespace quillon {
namespace {

constexpr std::int32_t kFirstVersionWithTypeList = 110001;

std::string Narrow(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

template <class Visit>
void ForEachObject(CContainer& root, Visit visit) {
  visit(root);
  it_doc_ob_recursive it(root);
  for (it.First(); !it.IsDone(); it.Next()) visit(*it.Current());
}

// The type an id will resolve to once the project's types are committed.
Module_Info* Lookup(const ModuleFactory::PendingProjectTypes& pending, const std::u16string& id) {
  if (Module_Info* registered = ModuleFactory::Instance().FindInfo(id)) return registered;
  const auto it = std::find_if(pending.types.begin(), pending.types.end(),
                               [&](Module_Info* t) { return t->GetUniqueId() == id; });
  return it == pending.types.end() ? nullptr : *it;
}

// Every module type named in the tree is registered or comes with the project; every plug that
// points at a type's pin finds the pin of its index in the type it will be rebound to.
void CheckTypesAndPins(platform::CArchive& ar, CContainer& root, const ModuleFactory::PendingProjectTypes& pending, bool typed) {
  const ModuleTypeLink* link = GetModuleTypeLink();
  if (!link) ar.Fail(platform::CArchiveException::badClass, "no module registry is linked");
  ForEachObject(root, [&](CDocOb& object) {
    Module_Info* record = object.GetModuleType();
    if (!record) return;
    Module_Info* type = Lookup(pending, link->GetId(*record));
    if (!type) ar.Fail(platform::CArchiveException::badClass, "the module type \"" + Narrow(link->GetId(*record)) + "\" is not registered");
    auto* module = dynamic_cast<CUG*>(&object);
    if (!module || !typed) return;
    for (IPlug* plug : module->Plugs()) {
      auto* owned = dynamic_cast<CPlug4*>(plug);
      if (!owned || !IsSharedDescription(owned->Innermost()) || FindTypeDescription(*type, *owned)) continue;
      ar.Fail(platform::CArchiveException::badClass, "the module \"" + Narrow(module->GetTitle()) + "\" has a pin \"" +
                                                         Narrow(plug->GetName()) + "\" that its type lacks");
    }
  });
}

// Every wire joins two plugs of modules that both list it; boundary plugs pair both ways.
void CheckWiring(platform::CArchive& ar, CContainer& root) {
  auto checkPlug = [&](IPlug& plug) {
    if (!plug.GetOwner()) ar.Fail(platform::CArchiveException::genericException, "a wire leads to a plug of no module");
    if (auto* boundary = dynamic_cast<CPlugIO4*>(&plug);
        boundary && boundary->Partner() && boundary->Partner()->Partner() != boundary)
      ar.Fail(platform::CArchiveException::genericException, "a structure plug's partner does not pair back");
    for (ILine* line : plug.GetLines()) {
      IPlug* from = line->GetFrom();
      IPlug* to = line->GetTo();
      if (!from || !to || (from != &plug && to != &plug))
        ar.Fail(platform::CArchiveException::genericException, "a wire does not join its plug to another");
      IPlug* other = from == &plug ? to : from;
      const auto& lines = other->GetLines();
      if (std::find(lines.begin(), lines.end(), line) == lines.end() || !other->GetOwner())
        ar.Fail(platform::CArchiveException::genericException, "a wire's plug at the other end does not list it");
    }
  };
  ForEachObject(root, [&](CDocOb& object) {
    if (auto* module = dynamic_cast<CUG*>(&object))
      for (IPlug* plug : module->Plugs()) checkPlug(*plug);
    if (auto* wire = dynamic_cast<CLine2*>(&object)) {
      if (!wire->GetFrom() || !wire->GetTo())
        ar.Fail(platform::CArchiveException::genericException, "a wire lacks one of its plugs");
      for (IPlug* end : {wire->GetFrom(), wire->GetTo()}) checkPlug(*end);
    }
  });
}

}  // namespace

ProjectTree& ProjectTree::operator=(ProjectTree&& other) noexcept {
  if (this != &other) {
    Clear();
    root_ = std::move(other.root_);
    leftovers_ = std::move(other.leftovers_);
  }
  return *this;
}

ProjectTree::~ProjectTree() { Clear(); }

void ProjectTree::Clear() {
  if (root_) {
    // The root erases its children's handles; its own goes here.
    IDocument* document = root_->GetDocument();
    const std::int32_t handle = root_->GetHandle();
    const bool registered = document && document->GetHandleRegistry().Find(handle) == root_.get();
    root_.reset();
    if (registered) document->GetHandleRegistry().EraseHandle(handle);
  }
  leftovers_.clear();
}

ProjectTree ProjectTree::Load(platform::CArchive& ar, IDocument& document) {
  const std::int32_t version = LoadingFileVersion();
  // Back at the current version afterwards, whatever happens.
  LoadingFileVersionScope scope(version);
  auto* root = ar.ReadObjectAs<CContainer>();
  if (!root) ar.Fail(platform::CArchiveException::badClass, "the project has no root structure");
  const bool typed = version >= kFirstVersionWithTypeList;
  ModuleFactory::PendingProjectTypes pending;
  if (typed) pending = ModuleFactory::ReadProjectModuleInfos(ar);
  // Everything that can refuse the project runs while the archive still owns what it read.
  CheckTypesAndPins(ar, *root, pending, typed);
  CheckWiring(ar, *root);

  ar.Adopt(nullptr, root);
  ProjectTree tree;
  tree.root_.reset(root);
  tree.leftovers_ = ar.FinishLoad();
  if (typed) ModuleFactory::Instance().CommitProjectModuleInfos(std::move(pending));
  root->SetDocument(&document);
  root->LinkParents(nullptr);
  root->ResolveModuleInfos(typed);
  root->RegisterHandles(false);
  root->ConnectParameters(true);
  SetLoadingFileVersion(kCurrentFileVersion);
  ModuleFactory::Instance().PruneProjectModuleInfos();
  return tree;
}

}  // namespace quillon
