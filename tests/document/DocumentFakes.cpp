/*
 * Gives document tests simple doubles whose effects can be read back afterwards. Notifications
 * become short entries in a text log, structures keep a plain list of children and delete those
 * they own, and the registry hands out its test types as opaque Module_Info pointers that it keeps
 * ownership of.
 */
#include "tests/document/DocumentFakes.h"

#include <algorithm>

#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"

namespace quillon::test {

void FakeDocument::OnDocObChanged(CDocOb&, std::int32_t code, std::int32_t data) {
  // Code 3 with data 7 adds "doc3:7 "; the prefix tells it from a CodeLog entry, "3:7 ".
  if (log_) *log_ += "doc" + std::to_string(code) + ":" + std::to_string(data) + " ";
}

void FakeDocument::RemoveIdleClient(IdleClient* client) {
  idleClients.erase(std::remove(idleClients.begin(), idleClients.end(), client), idleClients.end());
}

FakeLeaf::FakeLeaf(std::u16string name, std::int32_t handle) : name_(std::move(name)) {
  SetHandle(handle);
}

FakeStructure::FakeStructure(std::u16string name, IDocument* document)
    : FakeLeaf(std::move(name)), document_(document) {}

FakeStructure::~FakeStructure() {
  // Newest first; children listed in unowned_ belong to someone else and are left alone.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (std::find(unowned_.begin(), unowned_.end(), *it) == unowned_.end()) delete *it;
}

void FakeStructure::RemoveChild(CDocOb* object) {
  // Runs while the object is still in the list; the object is then taken out but not deleted.
  object->DetachAll(Notifier::kDestroyed);
  const auto it = std::find(children_.begin(), children_.end(), object);
  if (it != children_.end()) children_.erase(it);
}

void FakeStructure::DeselectOthers(bool selected, CDocOb* except) {
  for (CDocOb* child : children_)
    if (child != except) child->SetSelected(selected, false);
}

void CodeLog::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  log_ += std::to_string(code) + ":" + std::to_string(data) + " ";
  if (code == Notifier::kDestroyed) source->Detach(this);
}

QUILLON_IMPLEMENT_SERIAL(TestModuleType, platform::CObject, 1)

void TestModuleType::Serialize(platform::CArchive& ar) {
  ArchiveReadWstring(ar, id);
  ar >> flags;
}

Module_Info* TestModuleRegistry::Register(std::u16string id, std::int32_t flags) {
  auto type = std::make_unique<TestModuleType>(id, flags);
  TestModuleType* raw = type.get();
  // Registering an id again deletes the earlier type, so pointers returned for it become invalid.
  types_[std::move(id)] = std::move(type);
  return Opaque(raw);
}

Module_Info* TestModuleRegistry::AsModuleInfo(platform::CObject& object) const {
  auto* type = dynamic_cast<TestModuleType*>(&object);
  return type ? Opaque(type) : nullptr;
}

Module_Info* TestModuleRegistry::FindInfo(std::u16string_view id) const {
  const auto it = types_.find(id);
  return it == types_.end() ? nullptr : Opaque(it->second.get());
}

}  // namespace quillon::test
