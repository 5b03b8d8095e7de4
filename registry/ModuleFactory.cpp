/*
 * Fills and reads one map from module id to module type. Registrations arrive in two ways: a
 * ready-made record goes through Insert, which refuses a taken id, while GUI and DSP descriptions
 * go through FindOrCreateInfo and add to whatever the id already has. A module's GUI side and DSP
 * side can therefore register separately and still end in one type. Creation calls look the id up
 * and leave the making to the type found.
 */
#include "registry/ModuleFactory.h"

#include "engine/module/ug_base.h"
#include "registry/BuiltinModuleTable.h"
#include "registry/RegistryNotices.h"

namespace quillon {
namespace {

// A record without a DSP factory takes the one its class registered for the id, if any.
DspFactory DspFactoryOf(const char* id, DspFactory given) {
  // A factory given in the record wins; the table is asked only when it is null, with the id
  // widened because its keys are wide text.
  return given ? given : DspFactoryTable::Find(WidenOrEmpty(id));
}

}  // namespace

ModuleFactory::ModuleFactory() = default;

// Runs as the host unloads us, or at exit while the host still holds us: the module libraries
// freed here are never the last hold on this library (it keeps no destructor for a thread's exit
// and no symbol unique to the process, which would keep it mapped past the host's unload).
ModuleFactory::~ModuleFactory() {
  // The order is spelled out because members would otherwise be destroyed in reverse of their
  // declaration, adopted objects first. The loop resets those objects in the order they were
  // adopted, which clear() alone does not promise.
  types_.clear();
  projectTypes_.clear();
  for (auto& object : cleanupList_) object.reset();
  cleanupList_.clear();
}

IModuleTypes& RegistryModuleTypes() { return ModuleFactory::Instance(); }

ModuleFactory& ModuleFactory::Instance() {
  // The built-in table is registered inside the initialiser, so no caller gets the registry before
  // it is filled. That step and the listener use `made` directly: calling Instance() from within
  // this initialiser would re-enter a static still being initialised, which is undefined.
  static ModuleFactory& registry = []() -> ModuleFactory& {
    static ModuleFactory made;
    RegisterBuiltinModules(made);
    DspFactoryTable::SetListener([](std::u16string_view id, const DspFactoryTable::Entry& entry) {
      made.BindDspFactory(id, entry);
    });
    return made;
  }();
  return registry;
}

bool ModuleFactory::Insert(std::unique_ptr<Module_Info>& record) {
  std::u16string id = record->GetUniqueId();
  // Checked before the emplace, because a map's emplace may consume its arguments even when the
  // key is taken. On false the caller still holds the record, and RegisterModule reads the id from
  // it for its message.
  if (types_.contains(id)) return false;
  types_.emplace(std::move(id), std::move(record));
  return true;
}

bool ModuleFactory::RegisterModule(std::unique_ptr<Module_Info> record) {
  if (!record || record->GetUniqueId().empty()) return false;
  if (Insert(record)) return true;
  ShowRegistryError(u"RegisterModule Error. Module found twice. " + record->GetUniqueId());
  return false;
}

Module_Info* ModuleFactory::FindInfo(std::u16string_view id) const {
  const auto it = types_.find(id);
  return it == types_.end() ? nullptr : it->second.get();
}

Module_Info* ModuleFactory::FindOrCreateInfo(std::u16string_view id) {
  if (Module_Info* type = FindInfo(id)) return type;
  auto made = std::make_unique<Module_Info>(std::u16string(id));
  // Taken before the move empties `made`. The pointer stays valid as the map grows, since the map
  // holds the type by pointer.
  Module_Info* type = made.get();
  types_.emplace(std::u16string(id), std::move(made));
  return type;
}

CDocOb* ModuleFactory::CreateDocumentObject(std::u16string_view id) {
  Module_Info* type = FindInfo(id);
  // Unlike the DSP and SDK creations below, this one also asks CanCreate.
  return type && type->CanCreate() ? type->CreateDocumentObject() : nullptr;
}

ug_base* ModuleFactory::CreateDspObject(std::u16string_view id) {
  Module_Info* type = FindInfo(id);
  return type ? type->CreateDspObject() : nullptr;
}

void* ModuleFactory::CreateSdkInstance(std::int32_t kind, std::u16string_view id) {
  Module_Info* type = FindInfo(id);
  return type ? type->CreateSdkInstance(kind) : nullptr;
}

void ModuleFactory::BindDspFactory(std::u16string_view id, const DspFactoryTable::Entry& entry) {
  // A record is applied in full even when the type exists, adding its flags and pins. Otherwise a
  // known type gets just the factory, an unknown built-in one becomes a new type, and any other
  // form with an unknown id is dropped.
  if (entry.form == ModuleTypeForm::record)
    RegisterDspModuleRecord(RecordOfLine(id, entry));
  else if (Module_Info* type = FindInfo(id))
    type->AttachDspFactory(entry.factory);
  else if (entry.form == ModuleTypeForm::builtIn)
    RegisterModule(std::make_unique<Module_Info>(std::u16string(id), entry.row.nameStringId,
                                                 entry.row.groupStringId, nullptr, entry.factory,
                                                 entry.row.flags));
}

bool ModuleFactory::RegisterGuiModule(GuiModuleInfoFunction info, GuiModulePinFunction pins,
                                      GuiFactory factory) {
  GuiModuleInfo described;
  info(described);
  return RegisterGuiModule(described, pins, factory);
}

bool ModuleFactory::RegisterGuiModule(const GuiModuleInfo& described, GuiModulePinFunction pins,
                                      GuiFactory factory) {
  Module_Info* type = FindOrCreateInfo(WidenOrEmpty(described.id.c_str()));
  type->SetGuiFactory(factory);
  type->AddFlags(described.flags);
  const std::u16string& menu = described.menuText;
  // Splits at the first slash: "Group/Sub/Name" gives category "Group" and name "Sub/Name".
  // Without a slash the category stays as it was.
  const auto slash = menu.find(u'/');
  if (slash == std::u16string::npos) {
    type->SetName(menu);
  } else {
    type->SetCategory(menu.substr(0, slash));
    type->SetName(menu.substr(slash + 1));
  }
  // NewPlainCug is the stand-by a DSP record sets, so it gives way here; any other factory is
  // kept. Since the DSP record sets it only when there is none, both registration orders end with
  // NewCug2.
  if (!type->GetDocumentFactory() || type->GetDocumentFactory() == &NewPlainCug)
    type->SetDocumentFactory(&NewCug2);
  // Pins are asked for from index 0 until the function says no, so the indices have no gaps. The
  // record is fresh each time, and a field the function leaves unset does not carry over from the
  // previous pin.
  for (std::int32_t i = 0; pins; ++i) {
    StaticPinRecord pin{};
    if (!pins(i, pin)) break;
    auto description = std::make_unique<InterfaceObject>(i, pin);
    description->AddFlags(PinFlag::gui);
    type->SetGuiPlug(i, std::move(description));
  }
  type->SetHasGuiPart();
  return true;
}

namespace {

// The pins of a static record, into the type's DSP pin map. `parameter` says whether a pin
// describes a parameter.
template <class IsParameter>
void AddRecordPins(Module_Info& type, const StaticPinRecord* pins, std::int32_t count, bool markGui,
                   IsParameter isParameter) {
  for (std::int32_t i = 0; i < count; ++i) {
    auto pin = std::make_unique<InterfaceObject>(i, pins[i]);
    if (markGui && (pins[i].flags & PinFlag::gui)) pin->AddFlags(PinFlag::builtInGui);
    if (isParameter(*pin)) {
      pin->SetParameterBinding(0, pin->ParameterField());
      // A DSP record registers a parameter for each parameter pin. A GUI record does so only for
      // field 0: a pin marked "{FT_ENUM_LIST}" has field 7 and is bound to parameter 0 without
      // registering. This must precede SetPlug, which takes the pin away.
      if (pin->ParameterField() == 0 || !markGui) type.RegisterParameter(*pin);
    }
    type.SetPlug(i, std::move(pin));
  }
}

}  // namespace

bool ModuleFactory::RegisterGuiModuleRecord(const GuiModuleRecord& record) {
  Module_Info* type = FindOrCreateInfo(WidenOrEmpty(record.id));
  type->AddFlags(record.flags);
  type->SetDspFactory(DspFactoryOf(record.id, record.dspFactory));
  // Set unconditionally, replacing the document factory of an earlier registration, whereas a DSP
  // record keeps an existing one.
  type->SetDocumentFactory(record.documentFactory);
  if (record.nameStringId >= 0) type->SetStringIds(record.nameStringId, record.groupStringId);
  type->SetRegistered(true);
  AddRecordPins(*type, record.pins, record.pinCount, true, [](const InterfaceObject& pin) {
    return pin.GetFlags().Has(PinFlag::invertedParameter | PinFlag::parameter);
  });
  type->SetHasDspPart();
  return true;
}

bool ModuleFactory::RegisterDspModuleRecord(const DspModuleRecord& record) {
  Module_Info* type = FindOrCreateInfo(WidenOrEmpty(record.id));
  // Flags accumulate, so those from a GUI registration of the same id survive.
  type->AddFlags(record.flags | ModuleFlag::onStructure);
  type->SetDspFactory(DspFactoryOf(record.id, record.dspFactory));
  if (!type->GetDocumentFactory()) type->SetDocumentFactory(&NewPlainCug);
  if (record.nameStringId >= 0) type->SetStringIds(record.nameStringId, record.groupStringId);
  type->SetRegistered(true);
  AddRecordPins(*type, record.pins, record.pinCount, false,
                [](const InterfaceObject& pin) { return pin.GetFlags().Has(PinFlag::parameter); });
  type->SetHasDspPart();
  return true;
}

}  // namespace quillon
