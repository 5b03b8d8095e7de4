/*
 * Builds a document tree in memory and turns it into archive bytes in two phases. The describing
 * calls make empty archive records and link them by pointer, so a plug, wire or module can refer
 * to another before its fields are known. Write and WriteTree then fill the records through
 * FillAll, choosing each layout by version_, and pass the root to the archive writer. The tree has
 * to be complete before the first write, since the fill runs once.
 */
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::projectwriter {
namespace {

constexpr std::uint32_t kGuiFlag = 0x400;
constexpr std::uint32_t kBoundaryFlag = 0x80000;

bool HasModuleType(std::int32_t version) { return version >= 110001; }

// Below 110001 nothing is appended, neither the reference nor the handle. Wires pass a null type,
// modules their type's record.
void AppendDocOb(ArchiveObject& o, std::int32_t version, const ArchiveObject* type,
                 std::int32_t handle) {
  if (!HasModuleType(version)) return;
  o.Ref(type).Int32(handle);
}

}  // namespace

std::vector<PinLayout> ContainerGuiPins() {
  return {{u"Controls on Parent", 1, 4, 0x8041000 | kGuiFlag, u""},
          {u"Controls on Module", 0, 4, 0x8002000 | kGuiFlag, u""},
          {u"Controls on Parent", 0, 4, 0x1000 | kGuiFlag, u""},
          {u"Ignore Program Change", 0, 4, 0x2000 | kGuiFlag, u""}};
}

std::vector<PinLayout> ContainerPins() {
  return {{u"Spare", 0, 5, 0x8004D, u"0"},
          {u"Polyphony", 0, 0, 0x40100, u"6"},
          {u"MIDI Automation", 0, 4, 0x40100, u""},
          {u"Show Controls", 0, 0, 0x40100, u"0"}};
}

// The type is held by pointer, so the returned reference stays valid as types_ grows. The id is
// not compared with earlier ones: a repeated id makes a second record, and FindType keeps
// returning the first.
TypeRecord& DocumentRecords::Type(std::u16string id, std::int32_t flags,
                                  std::vector<PinLayout> pins, std::vector<PinLayout> guiPins,
                                  std::string className) {
  auto type = std::make_unique<TypeRecord>();
  type->id = std::move(id);
  type->flags = flags;
  type->pins = std::move(pins);
  type->guiPins = std::move(guiPins);
  type->record = &model_.Make(std::move(className));
  for (std::size_t i = 0; i < type->pins.size(); ++i)
    type->pinRecords.push_back(&model_.Make("InterfaceObject"));
  for (std::size_t i = 0; i < type->guiPins.size(); ++i)
    type->guiPinRecords.push_back(&model_.Make("InterfaceObject"));
  types_.push_back(std::move(type));
  return *types_.back();
}

TypeRecord* DocumentRecords::FindType(const std::u16string& id) {
  for (auto& type : types_)
    if (type->id == id) return type.get();
  return nullptr;
}

// Made on first use and shared afterwards, so the plugs of all structures refer to one set of pin
// records. A "Container" made earlier through Type is taken instead.
TypeRecord& DocumentRecords::ContainerType() {
  for (auto& type : types_)
    if (type->id == u"Container") return *type;
  return Type(u"Container", 0x183, ContainerPins(), ContainerGuiPins());
}

TypeRecord& DocumentRecords::PatchAutomatorType() {
  std::vector<PinLayout> gui(17, PinLayout{u"G", 0, 8, 0x400});
  return Type(u"QN Patch Automator", 0x21C0,
              {{u"Channel", 0, 0, 0x103},
               {u"MIDI In", 0, 2},
               {u"MIDI Out", 1, 2},
               {u"Hidden Output", 1, 2, 0x100},
               {u"Send All On Patch Change", 0, 4, 0x40000}},
              gui);
}

// DSP pin i of a new module is at plugs[guiPins.size() + i]: with the Container's four GUI pins,
// "Spare" is plugs[4] and "Polyphony" plugs[5]. AddPlug and AddIoPlug can shift these positions,
// but a PlugRecord reference stays valid.
ModuleRecord& DocumentRecords::Module(TypeRecord& type, std::u16string title, std::int32_t handle,
                                      std::string className) {
  auto module = std::make_unique<ModuleRecord>();
  module->className = std::move(className);
  module->type = &type;
  module->handle = handle;
  module->title = std::move(title);
  module->record = &model_.Make(module->className);
  auto addPlugs = [&](const std::vector<PinLayout>& pins,
                      const std::vector<ArchiveObject*>& records) {
    for (std::size_t i = 0; i < pins.size(); ++i) {
      auto plug = std::make_unique<PlugRecord>();
      plug->io = (pins[i].flags & kBoundaryFlag) != 0;
      plug->record = &model_.Make(plug->io ? "CPlugIO4" : "CPlug4");
      plug->description = records[i];
      module->plugs.push_back(plug.get());
      plugs_.push_back(std::move(plug));
    }
  };
  addPlugs(type.guiPins, type.guiPinRecords);
  addPlugs(type.pins, type.pinRecords);
  modules_.push_back(std::move(module));
  return *modules_.back();
}

ModuleRecord& DocumentRecords::Structure(std::u16string title, std::int32_t handle) {
  ModuleRecord& structure = Module(ContainerType(), std::move(title), handle, "CContainer");
  structure.structure = true;
  return structure;
}

void DocumentRecords::AddChild(ModuleRecord& structure, const ArchiveObject* child) {
  structure.children.push_back(child);
}

// FillAll writes the two ends into the record later. The wire does not become a child of a
// structure here; AddChild does that and fixes its place in file order.
ArchiveObject* DocumentRecords::Wire(PlugRecord& from, PlugRecord& to, std::int32_t handle,
                                     std::vector<std::pair<std::int32_t, std::int32_t>> points,
                                     std::int32_t routingMode) {
  ArchiveObject* wire = &model_.Make("CLine2");
  from.lines.push_back(wire);
  to.lines.push_back(wire);
  wires_.push_back({wire, &from, &to, handle, std::move(points), routingMode});
  return wire;
}

// `pin` counts DSP pins only; at() throws std::out_of_range for an index past them.
PlugRecord& DocumentRecords::AddPlug(ModuleRecord& module, std::size_t pin) {
  auto plug = std::make_unique<PlugRecord>();
  plug->record = &model_.Make("CPlug4");
  plug->description = module.type->pinRecords.at(pin);
  // After the module's last plug of that pin, as the loader keeps them.
  auto at = module.plugs.begin();
  // The scan runs to the end so that the last match wins: with plugs G, A, A, B a further A goes
  // in at index 3. Matching is by description pointer, so a plug already topped by a decorator
  // does not count; with no match the new plug goes first.
  for (auto it = module.plugs.begin(); it != module.plugs.end(); ++it)
    if ((*it)->description == plug->description) at = it + 1;
  module.plugs.insert(at, plug.get());
  plugs_.push_back(std::move(plug));
  return *plugs_.back();
}

PlugRecord& DocumentRecords::AddIoPlug(ModuleRecord& module, std::uint16_t direction,
                                       std::uint16_t datatype) {
  const PlugRecord* spare = nullptr;
  // Only the description is taken from the plug found, so the new plug shares it. On a module
  // without an IO plug it stays null.
  for (const PlugRecord* plug : module.plugs)
    if (plug->io) spare = plug;
  auto plug = std::make_unique<PlugRecord>();
  plug->io = true;
  plug->record = &model_.Make("CPlugIO4");
  plug->description = spare ? spare->description : nullptr;
  plug->direction = direction;
  plug->datatype = datatype;
  // Used boundary plugs stand before the spare, which stays last.
  module.plugs.insert(module.plugs.end() - (spare ? 1 : 0), plug.get());
  plugs_.push_back(std::move(plug));
  return *plugs_.back();
}

void DocumentRecords::Pair(PlugRecord& a, PlugRecord& b) {
  a.partner = &b;
  b.partner = &a;
}

// Decorators stack: the new record refers to the old top and replaces it, so the last one added is
// the outermost. The caller appends the decorator's own field to the returned record.
ArchiveObject& DocumentRecords::Decorate(PlugRecord& plug, const std::string& className) {
  ArchiveObject& decorator = model_.Make(className);
  decorator.Ref(plug.description);
  plug.description = &decorator;
  return decorator;
}

void DocumentRecords::FillPin(ArchiveObject& o, const PinLayout& pin, std::int32_t index) {
  o.Int32(pin.direction).Wstring(pin.name).Wstring(pin.defaultText).Wstring(u"");
  o.UInt32(pin.flags).Int32(pin.datatype).Int32(index).Int32(-1).Int32(0);
  if (version_ >= 120260)
    o.Int32(-1);
  else
    o.Wstring(u"");
}

void DocumentRecords::FillType(TypeRecord& type) {
  ArchiveObject& o = *type.record;
  o.Wstring(type.id).Int32(0).Int32(0).Int32(type.flags);
  if (version_ >= 118000) o.Wstring(type.id).Wstring(u"");
  if (version_ >= 119070) o.Wstring(u"");
  // DSP pins are written before GUI pins, the reverse of the plug order in Module, and the index
  // starts at 0 again for each list.
  for (auto [pins, records] :
       {std::pair{&type.pins, &type.pinRecords}, std::pair{&type.guiPins, &type.guiPinRecords}}) {
    o.Int32(static_cast<std::int32_t>(pins->size()));
    for (std::size_t i = 0; i < pins->size(); ++i) {
      FillPin(*(*records)[i], (*pins)[i], static_cast<std::int32_t>(i));
      o.Ref((*records)[i]);
    }
  }
  o.Int32(0);  // no parameters
  if (type.kindFields) type.kindFields(o);
}

void DocumentRecords::FillPlug(PlugRecord& plug) {
  ArchiveObject& o = *plug.record;
  o.Ref(plug.description);
  const auto count = static_cast<std::int32_t>(plug.lines.size());
  // lineCount replaces only the number written; the real references still follow. That number is
  // an int32 from 119080 and an archive count before.
  if (version_ >= 119080) {
    o.Int32(plug.lineCount.value_or(count));
  } else {
    o.Count(static_cast<std::uint32_t>(plug.lineCount.value_or(count)));
  }
  for (const ArchiveObject* line : plug.lines) o.Ref(line);
  if (!plug.io) return;
  o.UInt16(plug.direction).UInt16(plug.datatype).Ref(plug.partner ? plug.partner->record : nullptr);
}

void DocumentRecords::FillModule(ModuleRecord& m) {
  ArchiveObject& o = *m.record;
  AppendDocOb(o, version_, m.type ? m.type->record : nullptr, m.handle);
  o.Int32(m.plugCount.value_or(static_cast<std::int32_t>(m.plugs.size())));
  for (const PlugRecord* plug : m.plugs) o.Ref(plug->record);
  o.Wstring(m.title).Int16(m.disabled).Rect(0, 0, 40, 30);
  // Present only from 119000 to 120240: later versions drop the field again.
  if (version_ >= 119000 && version_ <= 120240) o.Int32(0);
  if (m.className == "CUG2") o.Rect(0, 0, 0, 0);
  if (m.classFields) m.classFields(o);
  if (!m.structure) return;
  if (version_ >= 95270) {
    if (version_ >= 111341) o.Bool(false);
    o.Ref(m.patchManager);
  }
  // Up to 95320 the children follow their number. Later versions end them with a null reference
  // instead, so a null among the children would end the list early.
  if (version_ <= 95320) {
    o.Int32(static_cast<std::int32_t>(m.children.size()));
    for (const ArchiveObject* child : m.children) o.Ref(child);
  } else {
    for (const ArchiveObject* child : m.children) o.Ref(child);
    o.Null();
  }
  if (version_ >= 94951) o.Rect(0, 0, 0, 0);
  o.Rect(m.panelExtent[0], m.panelExtent[1], m.panelExtent[2], m.panelExtent[3])
      .Rect(0, 0, 500, 400)
      .Point(0, 0)
      .Point(0, 0)
      .Int32(0)
      .Wstring(u"default");
  if (version_ < 95270) o.Count(0).Int32(0);
  if (version_ >= 94951) {
    o.Byte(0);
    if (version_ >= 110001) o.Point(-99999, -99999);
    if (version_ >= 118800) o.Rect(10, 10, 310, 210);
  }
}

void DocumentRecords::FillAll() {
  // Filling appends, so a second pass would double the fields of each record. Plugs, titles or
  // points changed after the first write are therefore not picked up.
  if (filled_) return;
  filled_ = true;
  for (auto& type : types_) FillType(*type);
  for (auto& plug : plugs_) FillPlug(*plug);
  for (auto& module : modules_) FillModule(*module);
  for (WireRecord& w : wires_) {
    AppendDocOb(*w.record, version_, nullptr, w.handle);
    w.record->Ref(w.from->record).Ref(w.to->record);
    if (version_ < 118900) continue;
    w.record->Int32(static_cast<std::int32_t>(w.points.size()));
    for (auto [x, y] : w.points) w.record->Int32(x).Int32(y);
    if (version_ >= 120550) w.record->Int32(w.routingMode);
  }
}

std::vector<std::uint8_t> DocumentRecords::Write(ModuleRecord& root, ProjectHeader header) {
  FillAll();
  // The caller's version is replaced, because the records were laid out for version_ and the
  // header has to announce the same one.
  header.version = version_;
  std::vector<const ArchiveObject*> types;
  // An unlisted type is left out of this list only; modules of that type still refer to its
  // record.
  for (auto& type : types_)
    if (type->listed) types.push_back(type->record);
  return WriteProject(header, root.record, types);
}

std::vector<std::uint8_t> DocumentRecords::WriteTree(ModuleRecord& root) {
  FillAll();
  ArchiveWriter writer;
  writer.WriteObject(root.record);
  if (version_ > 110000) {
    for (auto& type : types_)
      if (type->listed) writer.WriteObject(type->record);
    writer.WriteObject(nullptr);
  }
  return writer.TakeBytes();
}

}  // namespace quillon::projectwriter
