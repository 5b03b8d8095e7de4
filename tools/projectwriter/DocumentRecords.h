#pragma once
// Writer of document trees: module-type records with their pin descriptions, modules
// (CUG and its subclasses) with their plugs, structures with their children, and wires, written
// for one file version in the record layouts the loader reads. A caller describes the tree, then
// gets the project bytes (ProjectWriter.h writes the header). Plugs, wires and structures refer
// to one another in any order; the records are filled when the project is written. Nothing is
// validated, so a test can break the tree on purpose (a wire whose plug does not list it, a pin
// index the type lacks, a plug of a missing partner). One thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/projectwriter/ArchiveWriter.h"
#include "tools/projectwriter/ProjectWriter.h"

namespace quillon::projectwriter {

struct PinLayout {
  std::u16string name;
  std::int32_t direction = 0;
  std::int32_t datatype = 5;
  std::uint32_t flags = 0;
  std::u16string defaultText;
};

struct TypeRecord {
  std::u16string id;
  std::int32_t flags = 0;
  std::vector<PinLayout> pins;
  std::vector<PinLayout> guiPins;
  bool listed = true;  // in the project's type list
  // The fields a derived kind ("Module_Info3"...) reads after the Module_Info record.
  std::function<void(ArchiveObject&)> kindFields;
  ArchiveObject* record = nullptr;
  std::vector<ArchiveObject*> pinRecords;
  std::vector<ArchiveObject*> guiPinRecords;
};

struct PlugRecord {
  ArchiveObject* record = nullptr;
  const ArchiveObject* description = nullptr;  // the chain's top (a decorator or a pin record)
  std::vector<const ArchiveObject*> lines;
  bool io = false;
  std::uint16_t direction = 0;
  std::uint16_t datatype = 5;
  const PlugRecord* partner = nullptr;
  std::optional<std::int32_t> lineCount;  // a count that lies about the wires that follow
};

struct ModuleRecord {
  std::string className = "CUG";
  TypeRecord* type = nullptr;
  std::int32_t handle = -1;
  std::u16string title;
  std::int16_t disabled = 0;
  std::vector<PlugRecord*> plugs;
  std::optional<std::int32_t> plugCount;  // a count that lies about the plugs that follow
  // Fields a module class adds after CUG's (SequencerRecords.h).
  std::function<void(ArchiveObject&)> classFields;
  // Structures:
  bool structure = false;
  std::vector<const ArchiveObject*> children;   // file order
  const ArchiveObject* patchManager = nullptr;  // none: made when parameters are connected
  std::int32_t panelExtent[4] = {30, 30, 530, 330};
  ArchiveObject* record = nullptr;
};

class DocumentRecords {
 public:
  explicit DocumentRecords(std::int32_t version) : version_(version) {}

  std::int32_t Version() const { return version_; }
  ArchiveModel& Model() { return model_; }

  // A module-type record of the project's list.
  TypeRecord& Type(std::u16string id, std::int32_t flags, std::vector<PinLayout> pins,
                   std::vector<PinLayout> guiPins = {}, std::string className = "Module_Info");
  // The "Container" type with its four GUI pins and the auto-duplicating "Spare" boundary pin.
  TypeRecord& ContainerType();
  // The type record of that id made earlier, or null.
  TypeRecord* FindType(const std::u16string& id);
  // "QN Patch Automator" as a project stores it: its five DSP pins and its seventeen GUI pins.
  TypeRecord& PatchAutomatorType();
  // A module of the type with one plug per GUI pin, then one per DSP pin (the chain is the pin
  // record itself); boundary pins ("Spare" with 0x80000) give an IO plug.
  ModuleRecord& Module(TypeRecord& type, std::u16string title, std::int32_t handle,
                       std::string className = "CUG");
  // A structure ("CContainer") of the Container type.
  ModuleRecord& Structure(std::u16string title, std::int32_t handle);
  // Appends a child (module, structure or wire) in file order.
  void AddChild(ModuleRecord& structure, const ArchiveObject* child);
  // A wire from a plug to a plug, listed by both plugs; returns the wire record.
  ArchiveObject* Wire(PlugRecord& from, PlugRecord& to, std::int32_t handle,
                      std::vector<std::pair<std::int32_t, std::int32_t>> points = {},
                      std::int32_t routingMode = 1);
  // A further plug over the module type's pin `pin` (a module with several plugs of one pin).
  PlugRecord& AddPlug(ModuleRecord& module, std::size_t pin);
  // A further IO plug on a module (a used boundary plug), paired later with Pair.
  PlugRecord& AddIoPlug(ModuleRecord& module, std::uint16_t direction, std::uint16_t datatype);
  static void Pair(PlugRecord& a, PlugRecord& b);
  // A decorator record over a plug's current top: class name, then its one field.
  ArchiveObject& Decorate(PlugRecord& plug, const std::string& className);

  // The project bytes with `root` as the root structure and every type in the list.
  std::vector<std::uint8_t> Write(ModuleRecord& root, ProjectHeader header = {});
  // Only what follows the header: the root reference and (from 110001) the type list.
  std::vector<std::uint8_t> WriteTree(ModuleRecord& root);

 private:
  void FillAll();
  void FillType(TypeRecord& type);
  void FillPin(ArchiveObject& record, const PinLayout& pin, std::int32_t index);
  void FillModule(ModuleRecord& module);
  void FillPlug(PlugRecord& plug);

  std::int32_t version_;
  bool filled_ = false;
  ArchiveModel model_;
  std::vector<std::unique_ptr<TypeRecord>> types_;
  std::vector<std::unique_ptr<ModuleRecord>> modules_;
  std::vector<std::unique_ptr<PlugRecord>> plugs_;
  struct WireRecord {
    ArchiveObject* record;
    PlugRecord* from;
    PlugRecord* to;
    std::int32_t handle;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    std::int32_t routingMode;
  };
  std::vector<WireRecord> wires_;
};

// The Container type's pins.
std::vector<PinLayout> ContainerGuiPins();
std::vector<PinLayout> ContainerPins();

}  // namespace quillon::projectwriter
