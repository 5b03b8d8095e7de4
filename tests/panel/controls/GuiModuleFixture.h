#pragma once
// A structure of document-side GUI modules in a document of its own: modules made from their
// registered types, wired as a project wires them, and values standing for the far end of a
// wire ("upstream") that a module's input follows. Test thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "document/docob/IDocument.h"
#include "document/features/GuiFeatureTypes.h"
#include "document/plugs/IPlug.h"
#include "document/structure/CContainer.h"
#include "engine/handles/HandleRegistry.h"
#include "plugin/services/Services.h"
#include "registry/ModuleFactory.h"

namespace quillon::test::gui_module_fixture {

class GuiModuleDocument final : public IDocument {
 public:
  HandleRegistry& GetHandleRegistry() override { return registry; }
  void AddIdleClient(IdleClient*) override {}
  void RemoveIdleClient(IdleClient*) override {}
  void OnDocObChanged(CDocOb&, std::int32_t code, std::int32_t) override {
    if (code == docob_code::kChildPlugsChanged) ++childPlugNotices;
  }
  // Names without a folder go into `folder`, as the application completes them.
  std::u16string ResolveFilename(const std::u16string& name, const std::u16string&) override {
    return !name.empty() && name[0] == u'/' ? name : folder + u"/" + name;
  }

  HandleRegistry registry{1};
  std::int32_t childPlugNotices = 0;
  std::u16string folder = u"/nonexistent";
};

using EnumValue = variable<std::int16_t, MetaData_enum>;
using BoolValue = variable<bool, MetaData_none>;
using TextValue = variable<std::u16string, MetaData_filename>;
using FloatValue = variable<float, MetaData_ranged<float>>;
using IntValue = variable<std::int32_t, MetaData_none>;

// An enum value with its item list.
class ListedEnum final : public EnumValue {
 public:
  ListedEnum(const std::u16string& list, std::int16_t value) {
    EditMetaData([&](MetaData_enum& m) { return m.SetEnumList(list); });
    SetValueSilently(value);
  }
};

class GuiModuleFixture {
 public:
  GuiModuleFixture() {
    WireServices();
    root.SetDocument(&document);
  }

  template <class T = CUG>
  T& Add(std::u16string_view id) {
    Module_Info* type = ModuleFactory::Instance().FindInfo(id);
    auto* made = dynamic_cast<T*>(type->CreateDocumentObject());
    root.AddChild(made);
    made->ConnectParameters(true);
    return *made;
  }
  void Wire(CUG& from, std::size_t output, CUG& to, std::size_t input) {
    root.AddLine(from.GetPlug(output), to.GetPlug(input));
  }
  // The input at `position` follows `upstream`, as if wired to it.
  static void Follow(CUG& module, std::size_t position, generic_feature& upstream) {
    static_cast<generic_control*>(module.GetPlug(position)->GetGuiControl())->Attach(&upstream);
  }
  // The value of the output at `position`.
  template <class T, class M>
  static variable_base<T, M>& Output(CUG& module, std::size_t position) {
    auto* feature = static_cast<generic_feature*>(module.GetPlug(position)->GetGuiVariable());
    return *dynamic_cast<variable_base<T, M>*>(feature);
  }

  GuiModuleDocument document;
  CContainer root{ModuleFactory::Instance().FindInfo(u"Container")};
};

}  // namespace quillon::test::gui_module_fixture
