#pragma once
// Small stand-ins for the document classes that later build on the document base: a project
// document with a seeded handle registry, a structure with a child list, named leaves, and the
// module registry seen through the module-type link. Test thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/docob/CDocOb.h"
#include "document/docob/IDocument.h"
#include "document/docob/IStructure.h"
#include "document/docob/ModuleTypeLink.h"
#include "engine/handles/HandleRegistry.h"

namespace quillon::test {

class FakeDocument final : public IDocument {
 public:
  explicit FakeDocument(std::string* log = nullptr) : log_(log) {}
  HandleRegistry& GetHandleRegistry() override { return registry; }
  void SetModifiedFlag(bool value) override { modified = value; }
  void OnDocObChanged(CDocOb&, std::int32_t code, std::int32_t data) override;
  void AddIdleClient(IdleClient* client) override { idleClients.push_back(client); }
  void RemoveIdleClient(IdleClient* client) override;
  IQnAudioMaster* GetEngine() override { return engine; }
  bool IsLoaded() const override { return loaded; }
  interThreadQue* GetGuiToDspQueue() override { return toDsp; }

  HandleRegistry registry{1};
  IQnAudioMaster* engine = nullptr;
  bool loaded = true;
  interThreadQue* toDsp = nullptr;
  bool modified = false;
  std::vector<IdleClient*> idleClients;

 private:
  std::string* log_;
};

// A document object with a name as its title.
class FakeLeaf : public CDocOb {
 public:
  explicit FakeLeaf(std::u16string name = u"", std::int32_t handle = UniqueSnowflake::kUnassigned);
  std::u16string GetTitle() override { return name_; }

 private:
  std::u16string name_;
};

// A structure: owns its children, appended in the order given; answers for its own document
// when it has one; deselects its other children.
class FakeStructure final : public FakeLeaf, public IStructure {
 public:
  explicit FakeStructure(std::u16string name = u"", IDocument* document = nullptr);
  ~FakeStructure() override;

  // Appends the child and makes this its parent; returns it.
  template <class T>
  T* Add(std::unique_ptr<T> child) {
    T* raw = child.release();
    children_.push_back(raw);
    raw->SetParent(this);
    return raw;
  }
  // Lists an object without owning it (for damaged trees that list an object twice).
  void ListAlso(CDocOb* object) {
    unowned_.push_back(object);
    children_.push_back(object);
  }

  const DocObList& GetChildren() const override { return children_; }
  void RemoveChild(CDocOb* object) override;
  IDocument* GetDocument() override { return document_ ? document_ : CDocOb::GetDocument(); }
  void DeselectOthers(bool selected, CDocOb* except) override;

 private:
  IDocument* document_;
  DocObList children_;
  std::vector<CDocOb*> unowned_;
};

// Observer that logs "<code>:<data> " and detaches on code 8.
class CodeLog final : public Notifiable {
 public:
  explicit CodeLog(std::string& log) : log_(log) {}
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;

 private:
  std::string& log_;
};

// The module registry's part, played by persistent "TestModuleType" records (wide id, int32
// flags) and a table of registered types. Installed while the object lives.
class TestModuleType final : public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(TestModuleType)
 public:
  TestModuleType() = default;
  TestModuleType(std::u16string id, std::int32_t flags) : id(std::move(id)), flags(flags) {}
  void Serialize(platform::CArchive& ar) override;

  std::u16string id;
  std::int32_t flags = 0;
};

class TestModuleRegistry final : public ModuleTypeLink {
 public:
  TestModuleRegistry() { SetModuleTypeLink(this); }
  ~TestModuleRegistry() override { SetModuleTypeLink(nullptr); }

  // Registers a type; the returned pointer is what documents hold.
  Module_Info* Register(std::u16string id, std::int32_t flags);

  // The registry's module type and the stand-in are the same object, seen opaquely.
  static Module_Info* Opaque(TestModuleType* type) { return reinterpret_cast<Module_Info*>(type); }
  static const TestModuleType* Clear(const Module_Info* type) {
    return reinterpret_cast<const TestModuleType*>(type);
  }

  const platform::CRuntimeClass& ModuleInfoClass() const override {
    return TestModuleType::RuntimeClass();
  }
  Module_Info* AsModuleInfo(platform::CObject& object) const override;
  std::u16string GetId(const Module_Info& type) const override { return Clear(&type)->id; }
  ModuleFlags GetFlags(const Module_Info& type) const override {
    return ModuleFlags::FromBits(Clear(&type)->flags);
  }
  Module_Info* FindInfo(std::u16string_view id) const override;

 private:
  std::map<std::u16string, std::unique_ptr<TestModuleType>, std::less<>> types_;
};

}  // namespace quillon::test
