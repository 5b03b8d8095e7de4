#pragma once
// One module type: its wide id, name and group (string-table ids with stored fall-backs), module
// flags, the descriptions of its DSP pins, GUI pins and patch parameters, and the factories of
// its document object, DSP object and GUI visual. The registry (ModuleFactory) owns the types it
// holds; documents and DSP modules keep plain pointers to them.
//
// Persistent as "Module_Info", schema 1; the record is load-only (a storing archive fails at the
// first field). Built at library load and while a project loads (GUI thread); afterwards only
// read, also while the DSP graph is built.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/module/IModuleType.h"
#include "platform/archive/CObject.h"
#include "registry/ClassFactories.h"
#include "engine/module/DspFactory.h"
#include "registry/InterfaceObject.h"
#include "engine/module/ModuleFlags.h"
#include "engine/module/ParameterDescription.h"

namespace quillon {

class ug_base;

// A plain CUG document for the type (the default document factory).
CDocOb* NewPlainCug(Module_Info& type);
// A CUG2 document for the type (GUI modules and module-XML types).
CDocOb* NewCug2(Module_Info& type);

class Module_Info : public platform::CObject, public IModuleType {
  QUILLON_DECLARE_DYNAMIC(Module_Info)

 public:
  using PinMap = std::map<std::int32_t, std::unique_ptr<InterfaceObject>>;
  using ParameterMap = std::map<std::int32_t, ParameterDescription>;

  // The archive's form: empty texts, no factories, available, not registered.
  Module_Info();
  // A record made for an id that is not registered yet: available and registered.
  explicit Module_Info(std::u16string id);
  // The built-in form: flag 0x1000 added, available and registered, NewPlainCug when no document
  // factory is given. Without a DSP factory the one registered for the id (DspFactory.h) is
  // taken. The DSP pins are learnt from one object of the base CreateDspObject.
  Module_Info(std::u16string id, std::int32_t nameStringId, std::int32_t groupStringId,
              DocumentFactory documentFactory, DspFactory dspFactory, ModuleFlags flags);
  ~Module_Info() override;

  // The load-only record: id, string ids, flags, [>= 118000 name and category], [>= 119070 help
  // URL], DSP pins, GUI pins, parameters ([>= 119082 with names]).
  void Serialize(platform::CArchive& ar) override;

  virtual std::u16string GetUniqueId() const { return id_; }
  // An object of the type's SDK class of that kind; null here.
  virtual void* CreateSdkInstance(std::int32_t kind);
  virtual bool HasGuiClass(std::int32_t kind);
  // The GUI factory's visual; null without one.
  virtual CVisualOb* CreateGuiVisual();
  // A new DSP object with this type as its module type; null without a DSP factory.
  ug_base* CreateDspObject() override;
  // The document factory's object; null without one.
  virtual CDocOb* CreateDocumentObject();
  // The string-table text of a non-zero group string id (even when empty), else the category.
  virtual std::u16string GetGroupText();
  // The non-empty string-table text of a non-zero name string id, else the stored name, else
  // the module id.
  std::u16string GetNameText() override;
  virtual std::u16string GetFilePath();
  virtual std::int32_t GetSdkVersion();
  virtual std::int32_t GetGraphicsApi();
  virtual bool CanCreate();
  virtual bool IsModuleLoaded();
  virtual bool IsExternal();

  ModuleFlags GetModuleFlags() const override { return flags_; }

  // Pin and parameter look-ups; null when absent.
  InterfaceObject* FindPlug(std::int32_t pinIndex) const override;
  InterfaceObject* FindGuiPlug(std::int32_t pinIndex) const;
  const ParameterDescription* FindParameter(std::int32_t parameterId) const override;
  // The n-th entry in key order; null past the end.
  InterfaceObject* PinAt(std::size_t n) const override;
  const ParameterDescription* ParameterAt(std::size_t n) const;

  // Learns the DSP pins from `object` (taking and deleting it): pin i is the i-th listed, its
  // bindings cleared; GUI pins get 0x100000; parameter pins are bound to parameter 0 when their
  // id is negative, and their value field (GUI pins: only outputs) describes the parameter.
  void ScanPins(ug_base* object);
  // The parameter of the pin's id takes the pin's name, flags, datatype, default (and list).
  void RegisterParameter(const InterfaceObject& pin);
  ParameterDescription& GetOrCreateParameter(std::int32_t parameterId);
  void DeletePins();

  // Gives a type without a DSP factory its factory, and its pins when it has none yet. False when
  // the type has a factory already.
  bool AttachDspFactory(DspFactory factory);

  bool IsAvailable() const { return available_ != 0; }
  bool HasNoPanelFrame() const { return flags_.Has(ModuleFlag::noPanelFrame); }
  bool IsRegistered() const { return registered_ != 0; }
  bool HasDspPart() const { return hasDspPart_ != 0; }
  bool HasGuiPart() const { return hasGuiPart_ != 0; }

  const std::u16string& Id() const { return id_; }
  std::int32_t NameStringId() const { return nameStringId_; }
  std::int32_t GroupStringId() const { return groupStringId_; }
  const std::u16string& Name() const { return name_; }
  const std::u16string& Category() const { return category_; }
  const std::u16string& HelpUrl() const { return helpUrl_; }
  DocumentFactory GetDocumentFactory() const { return documentFactory_; }
  DspFactory GetDspFactory() const { return dspFactory_; }
  GuiFactory GetGuiFactory() const { return guiFactory_; }
  const PinMap& Plugs() const { return plugs_; }
  const PinMap& GuiPlugs() const { return guiPlugs_; }
  const ParameterMap& Parameters() const { return parameters_; }

  // Used by the registrations (ModuleFactory) and the derived kinds.
  void AddFlags(ModuleFlags flags) { flags_ |= flags; }
  void SetFlags(ModuleFlags flags) { flags_ = flags; }
  void SetStringIds(std::int32_t nameStringId, std::int32_t groupStringId) {
    nameStringId_ = nameStringId;
    groupStringId_ = groupStringId;
  }
  void SetName(std::u16string name) { name_ = std::move(name); }
  void SetCategory(std::u16string category) { category_ = std::move(category); }
  void SetHelpUrl(std::u16string url) { helpUrl_ = std::move(url); }
  void SetDocumentFactory(DocumentFactory factory) { documentFactory_ = factory; }
  void SetDspFactory(DspFactory factory) { dspFactory_ = factory; }
  void SetGuiFactory(GuiFactory factory) { guiFactory_ = factory; }
  void SetAvailable(bool available) { available_ = available ? 1 : 0; }
  void SetRegistered(bool registered) { registered_ = registered ? 1 : 0; }
  void SetHasDspPart() { hasDspPart_ = 1; }
  void SetHasGuiPart() { hasGuiPart_ = 1; }
  // Takes the description; one already under that index is replaced.
  void SetPlug(std::int32_t pinIndex, std::unique_ptr<InterfaceObject> pin);
  void SetGuiPlug(std::int32_t pinIndex, std::unique_ptr<InterfaceObject> pin);

 protected:
  // For kinds that learn their id after construction, before they are registered.
  void SetId(std::u16string id) { id_ = std::move(id); }

 private:
  void ReadPinList(platform::CArchive& ar, PinMap& pins);
  void ReadParameters(platform::CArchive& ar);

  std::uint8_t hasGuiPart_ = 0;
  std::uint8_t hasDspPart_ = 0;
  DocumentFactory documentFactory_ = nullptr;
  DspFactory dspFactory_ = nullptr;
  GuiFactory guiFactory_ = nullptr;
  std::u16string id_;
  std::int32_t nameStringId_ = 0;
  std::int32_t groupStringId_ = 0;
  ModuleFlags flags_;
  std::u16string name_;
  std::u16string category_;
  std::u16string helpUrl_;
  PinMap guiPlugs_;
  PinMap plugs_;
  ParameterMap parameters_;
  std::uint8_t available_ = 1;
  std::uint8_t registered_ = 0;
};

}  // namespace quillon
