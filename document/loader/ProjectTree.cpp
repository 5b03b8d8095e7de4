#include "document/loader/ProjectTree.h"

#include <set>
#include <string>

#include "document/docob/ModuleTypeLink.h"
#include "document/iterators/it_doc_ob.h"
#include "document/plugs/CPlugIO4.h"
#include "document/wires/CLine2.h"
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

// Every object's module type must be registered, by the system or by the project's own type list
// (not committed to the registry until the whole load has succeeded).
void CheckModuleTypes(platform::CArchive& ar, CContainer& root,
                      const ModuleFactory::PendingProjectTypes& projectTypes) {
  const ModuleTypeLink* link = GetModuleTypeLink();
  const std::set<Module_Info*> own(projectTypes.types.begin(), projectTypes.types.end());
  ForEachObject(root, [&](CDocOb& object) {
    Module_Info* type = object.GetModuleType();
    if (type && !own.contains(type) && !ResolveModuleType(type))
      ar.Fail(platform::CArchiveException::badClass,
              "the module type \"" + Narrow(link->GetId(*type)) + "\" is not registered");
  });
}

// Every wire joins two plugs of modules that both list it; boundary plugs pair both ways.
void CheckWiring(platform::CArchive& ar, CContainer& root) {
  auto checkPlug = [&](IPlug& plug) {
    if (!plug.GetOwner()) ar.Fail(platform::CArchiveException::genericException, "a wire leads to a plug of no module");
    if (auto* boundary = dynamic_cast<CPlugIO4*>(&plug); boundary && boundary->Partner() &&
                                                         boundary->Partner()->Partner() != boundary)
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

// After rebinding, no plug may still point at an archived description of a type.
void CheckPinBindings(platform::CArchive& ar, CContainer& root) {
  ForEachObject(root, [&](CDocOb& object) {
    auto* module = dynamic_cast<CUG*>(&object);
    std::u16string missing;
    if (module && !module->RebindPlugs(&missing))
      ar.Fail(platform::CArchiveException::badClass,
              "the module \"" + Narrow(module->GetTitle()) + "\" has a pin \"" + Narrow(missing) +
                  "\" that its type lacks");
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
  root_.reset();
  leftovers_.clear();
}

ProjectTree ProjectTree::Load(platform::CArchive& ar, IDocument& document) {
  const std::int32_t version = LoadingFileVersion();
  // Back at the current version afterwards, whatever happens.
  LoadingFileVersionScope scope(version);
  auto* root = ar.ReadObjectAs<CContainer>();
  if (!root) ar.Fail(platform::CArchiveException::badClass, "the project has no root structure");
  const bool typed = version >= kFirstVersionWithTypeList;
  ModuleFactory::PendingProjectTypes projectTypes;
  if (typed) projectTypes = ModuleFactory::ReadProjectModuleInfos(ar);
  CheckModuleTypes(ar, *root, projectTypes);
  CheckWiring(ar, *root);

  // From here the tree is ours: a refusal below deletes it with `tree`.
  ar.Adopt(nullptr, root);
  ProjectTree tree;
  tree.root_.reset(root);
  tree.leftovers_ = ar.FinishLoad();
  if (typed) ModuleFactory::Instance().CommitProjectModuleInfos(std::move(projectTypes));
  root->SetDocument(&document);
  root->LinkParents(nullptr);
  root->ResolveModuleInfos(typed);
  if (typed) CheckPinBindings(ar, *root);
  root->RegisterHandles(false);
  root->ConnectParameters(true);
  SetLoadingFileVersion(kCurrentFileVersion);
  ModuleFactory::Instance().PruneProjectModuleInfos();
  return tree;
}

}  // namespace quillon
