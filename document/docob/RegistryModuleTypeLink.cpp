/*
 * Answers the document's questions about module types from the registry, turning calls on the link
 * interface into calls on Module_Info and the process's ModuleFactory. Installing hands the single
 * link to SetModuleTypeLink, and document code then reaches it through GetModuleTypeLink.
 */
#include "document/docob/RegistryModuleTypeLink.h"

#include "document/docob/ModuleTypeLink.h"
#include "registry/ModuleFactory.h"

namespace quillon {
namespace {

class Link final : public ModuleTypeLink {
 public:
  const platform::CRuntimeClass& ModuleInfoClass() const override {
    return Module_Info::RuntimeClass();
  }
  Module_Info* AsModuleInfo(platform::CObject& object) const override {
    return dynamic_cast<Module_Info*>(&object);
  }
  std::u16string GetId(const Module_Info& type) const override { return type.GetUniqueId(); }
  ModuleFlags GetFlags(const Module_Info& type) const override { return type.GetModuleFlags(); }
  Module_Info* FindInfo(std::u16string_view id) const override {
    return ModuleFactory::Instance().FindInfo(id);
  }
};

}  // namespace

const ModuleTypeLink& RegistryModuleTypeLink() {
  // Static, because the installed pointer is kept and must stay valid after the call returns.
  static const Link link;
  return link;
}

const ModuleTypeLink* InstallRegistryModuleTypeLink() {
  return SetModuleTypeLink(&RegistryModuleTypeLink());
}

}  // namespace quillon
