#include "document/loader/ProjectTree.h"

#include <algorithm>
#include <string>

#include "document/docob/IDocument.h"
#include "document/docob/ModuleTypeLink.h"
#include "document/iterators/it_doc_ob.h"
#include "document/plugs/CPlugIO4.h"
#include "document/wires/CLine2.h"
#include "engine/handles/HandleRegistry.h"
#include "engine/module/PinDatatype.h"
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

// Every module type named in the tree is registered or comes with the project. A plug whose pin
// the type lacks keeps its stored description (rebinding leaves it as read).
void CheckTypes(platform::CArchive& ar, CContainer& root,
                const ModuleFactory::PendingProjectTypes& pending) {
  const ModuleTypeLink* link = GetModuleTypeLink();
  if (!link) ar.Fail(platform::CArchiveException::badClass, "no module registry is linked");
  ForEachObject(root, [&](CDocOb& object) {
    Module_Info* record = object.GetModuleType();
    if (!record || Lookup(pending, link->GetId(*record))) return;
    throw ProjectRefusal(ar, platform::CArchiveException::badClass,
                         "the module \"" + Narrow(object.GetTitle()) + "\": its type \"" +
                             Narrow(link->GetId(*record)) + "\" is not registered");
  });
}

std::string PlugText(IPlug& plug) {
  CUG* owner = plug.GetOwner();
  return "\"" + Narrow(owner ? owner->GetTitle() : std::u16string()) + "\" pin \"" +
         Narrow(plug.GetName()) + "\"";
}

// A wire runs from an output to an input of one datatype; GUI wires follow their own rules.
void CheckSignalWire(platform::CArchive& ar, IPlug& from, IPlug& to) {
  if (from.IsGuiPin() || to.IsGuiPin()) return;
  const std::string wire = "the wire from " + PlugText(from) + " to " + PlugText(to);
  const auto refuse = [&](const std::string& fault) {
    throw ProjectRefusal(ar, platform::CArchiveException::genericException, wire + fault);
  };
  if (from.GetDirection() != kDirOut) refuse(" is not driven by an output");
  if (to.GetDirection() != kDirIn) refuse(" does not lead to an input");
  if (from.GetDatatype() != to.GetDatatype()) refuse(" joins two datatypes");
}

// Boundary plugs pair both ways, face opposite ways and carry one datatype.
void CheckBoundary(platform::CArchive& ar, CPlugIO4& plug) {
  CPlugIO4* partner = plug.Partner();
  if (!partner) return;
  if (partner->Partner() != &plug)
    ar.Fail(platform::CArchiveException::genericException,
            "a structure plug's partner does not pair back");
  if (partner->GetDirection() == plug.GetDirection() ||
      partner->GetDatatype() != plug.GetDatatype())
    throw ProjectRefusal(ar, platform::CArchiveException::genericException,
                         "the structure plugs " + PlugText(plug) + " and " + PlugText(*partner) +
                             " disagree on direction or datatype");
}

// Every wire joins two plugs of modules that both list it, an output to an input; boundary plugs
// pair both ways.
void CheckWiring(platform::CArchive& ar, CContainer& root) {
  auto checkPlug = [&](IPlug& plug) {
    if (!plug.GetOwner())
      ar.Fail(platform::CArchiveException::genericException, "a wire leads to a plug of no module");
    if (auto* boundary = dynamic_cast<CPlugIO4*>(&plug)) CheckBoundary(ar, *boundary);
    for (ILine* line : plug.GetLines()) {
      IPlug* from = line->GetFrom();
      IPlug* to = line->GetTo();
      if (!from || !to || (from != &plug && to != &plug))
        ar.Fail(platform::CArchiveException::genericException,
                "a wire does not join its plug to another");
      IPlug* other = from == &plug ? to : from;
      const auto& lines = other->GetLines();
      if (std::find(lines.begin(), lines.end(), line) == lines.end() || !other->GetOwner())
        ar.Fail(platform::CArchiveException::genericException,
                "a wire's plug at the other end does not list it");
      CheckSignalWire(ar, *from, *to);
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

ProjectRefusal::ProjectRefusal(const platform::CArchive& ar, Cause cause, const std::string& reason)
    : CArchiveException(cause, ar.GetFileName(), ar.GetPosition(), reason), reason_(reason) {}

ProjectTree& ProjectTree::operator=(ProjectTree&& other) noexcept {
  if (this != &other) {
    Clear();
    root_ = std::move(other.root_);
    leftovers_ = std::move(other.leftovers_);
    shadowedTypes_ = std::move(other.shadowedTypes_);
  }
  return *this;
}

ProjectTree::~ProjectTree() { Clear(); }

ModuleFactory::PendingProjectTypes ProjectTree::KeepShadowedTypes(
    ModuleFactory::PendingProjectTypes pending) {
  // A stored type whose id is taken would be pruned, yet plugs whose pin the registered type
  // lacks keep pointing at its pins.
  std::erase_if(pending.types, [&](Module_Info* type) {
    if (!ModuleFactory::Instance().FindInfo(type->GetUniqueId()) || type->IsModuleLoaded())
      return false;
    shadowedTypes_.emplace_back(type);
    return true;
  });
  return pending;
}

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
  shadowedTypes_.clear();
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
  CheckTypes(ar, *root, pending);
  CheckWiring(ar, *root);

  ar.Adopt(nullptr, root);
  ProjectTree tree;
  tree.root_.reset(root);
  tree.leftovers_ = ar.FinishLoad();
  if (typed)
    ModuleFactory::Instance().CommitProjectModuleInfos(tree.KeepShadowedTypes(std::move(pending)));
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
