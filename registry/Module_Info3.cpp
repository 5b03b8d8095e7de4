/*
 * Makes the objects of newer-SDK types by wrapping parts reached through IMpUnknown. For
 * compiled-in types a registered factory makes the part, a reference is added, and WrapDspPart
 * exchanges that reference for the audio interface held by a ug_plugin3. CreateGuiVisual only
 * makes the host, found by class name; the GUI part itself comes from CreateGuiPart. Factories are
 * not in the archive record, so a loaded type can make parts only once they are registered.
 */
#include "registry/Module_Info3.h"

#include "engine/sdk3/ug_plugin3.h"
#include "platform/archive/CArchive.h"
#include "registry/RegistryNotices.h"

namespace quillon {

// Names Module_Info as the base because Module_Info3_base declares no runtime class of its own.
QUILLON_IMPLEMENT_SERIAL(Module_Info3_internal, Module_Info, 1)

Module_Info3_base::Module_Info3_base() {
  SetFlags(GetModuleFlags().Without(ModuleFlag::builtIn) | ModuleFlag::onStructure);
  SetDocumentFactory(&NewCug2);
}

Module_Info3_base::Module_Info3_base(std::u16string id) : Module_Info(std::move(id)) {
  SetFlags(GetModuleFlags().Without(ModuleFlag::builtIn) | ModuleFlag::onStructure);
  SetDocumentFactory(&NewCug2);
}

void Module_Info3_base::ReadSdkFields(platform::CArchive& ar) {
  std::int32_t sdkFlags = 0;
  ar >> sdkFlags >> graphicsApi_;
  sdkFlags_ = static_cast<std::uint32_t>(sdkFlags);
}

ug_base* Module_Info3_base::WrapDspPart(std::unique_ptr<ug_plugin3> wrapper,
                                        qnsdk::IMpUnknown* part) {
  void* audio = nullptr;
  // Success with a null pointer also counts as a missing interface.
  const bool hasAudio = part->queryInterface(qnsdk::kIidMpPlugin, &audio) == qnsdk::kMpOk && audio;
  // Drops the caller's reference on both outcomes. On success the reference gained from
  // queryInterface keeps the part alive for the wrapper.
  part->release();
  if (!hasAudio) return nullptr;
  wrapper->SetModule(static_cast<qnsdk::IMpPlugin*>(audio));
  wrapper->SetModuleInfo(this);
  wrapper->SetFlags(DspFlags::FromBits(sdkFlags_));
  return wrapper.release();
}

qnsdk::IMpUnknown* Module_Info3_base::CreateGuiPart(qnsdk::IMpUnknown*) {
  ShowGuiPartRefused();
  return nullptr;
}

void Module_Info3_base::ShowGuiPartRefused() {
  ShowRegistryError(
      u"Fail to instansiate module GUI class. check RegisterPlugin() matches XML file module id: " +
      GetUniqueId());
}

CVisualOb* Module_Info3_base::CreateGuiVisual() {
  if (!HasGuiPart()) return nullptr;
  const bool onPanel = GetGraphicsApi() == kGraphicsNone || GetGraphicsApi() == kGraphicsComposited;
  const GuiFactory host = GuiClassTable::Find(onPanel ? "ui_plugin3" : "ui_plugin3_hwnd");
  return host ? host(*this) : nullptr;
}

// The two part marks are only ever set here: a false in the record leaves a mark as it was.
void Module_Info3_internal::Serialize(platform::CArchive& ar) {
  Module_Info::Serialize(ar);
  ReadSdkFields(ar);
  if (ar.Read<bool>()) SetHasGuiPart();
  if (ar.Read<bool>()) SetHasDspPart();
}

std::int32_t Module_Info3_internal::AddFactory(std::int32_t kind, Sdk3KindFactory factory) {
  // The first factory of a kind stays: adding kind 0 twice gives 0, then -1.
  return kindFactories_.try_emplace(kind, factory).second ? 0 : -1;
}

void Module_Info3_internal::SetDspFactory(Sdk3PartFactory factory) {
  dspPartFactory_ = factory;
  SetHasDspPart();
  SetAvailable(true);
}

void Module_Info3_internal::SetGuiFactory(Sdk3PartFactory factory) {
  guiPartFactory_ = factory;
  SetHasGuiPart();
  SetAvailable(true);
}

void* Module_Info3_internal::CreateSdkInstance(std::int32_t kind) {
  const auto it = kindFactories_.find(kind);
  if (it == kindFactories_.end() || !it->second) return nullptr;
  qnsdk::IMpUnknown* object = it->second();
  if (object) object->addRef();
  // Leaves as void*, so the caller must cast it back to IMpUnknown and nothing else, and must
  // release the added reference.
  return object;
}

// The kind factory goes first. If its part lacks the audio interface the result is null, and the
// DSP factory is not tried.
ug_base* Module_Info3_internal::CreateDspObject() {
  if (auto* part = static_cast<qnsdk::IMpUnknown*>(CreateSdkInstance(qnsdk::kSubTypeDsp)))
    return WrapDspPart(std::make_unique<ug_plugin3>(), part);
  // The mark alone is not enough: an archive record can set it while no factory has been
  // registered.
  if (!HasDspPart() || !dspPartFactory_) return nullptr;
  // The wrapper has to exist first, since the factory is given its host. On the early returns
  // below it is deleted again.
  auto wrapper = std::make_unique<ug_plugin3>();
  qnsdk::IMpUnknown* part = nullptr;
  try {
    part = dspPartFactory_(wrapper->Host());
  } catch (...) {
    return nullptr;  // the module's code refused
  }
  if (!part) return nullptr;
  part->addRef();
  return WrapDspPart(std::move(wrapper), part);
}

qnsdk::IMpUnknown* Module_Info3_internal::CreateGuiPart(qnsdk::IMpUnknown* host) {
  qnsdk::IMpUnknown* part = nullptr;
  try {
    part = guiPartFactory_ ? guiPartFactory_(host) : nullptr;
  } catch (...) {
    part = nullptr;  // the module's code refused
  }
  if (!part) {
    ShowGuiPartRefused();
    return nullptr;
  }
  part->addRef();
  return part;
}

}  // namespace quillon
