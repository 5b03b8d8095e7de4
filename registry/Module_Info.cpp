/*
 * Describes one module type and makes its objects: documents, DSP objects and GUI visuals come
 * from stored factory pointers, with null where a factory is missing. Pin and parameter
 * descriptions arrive by two routes. Serialize reads them from an archive record, while ScanPins
 * learns them from one throwaway DSP object. Both fill the same maps, which the look-ups lend out
 * as plain pointers. A type may start without a DSP factory and receive it later, with its pins if
 * it has none, through AttachDspFactory.
 */
#include "registry/Module_Info.h"

#include "engine/module/PinDatatype.h"
#include "engine/module/ug_base.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/StringTable.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Module_Info, platform::CObject, 1)

namespace {

// The first file versions whose records carry these fields.
constexpr std::int32_t kNameAndCategoryVersion = 118000;
constexpr std::int32_t kHelpUrlVersion = 119070;
constexpr std::int32_t kParameterNameVersion = 119082;

// ScanPins tests this as a mask: either flag alone makes a pin a parameter pin.
constexpr PinFlags kParameterPinFlags = PinFlag::invertedParameter | PinFlag::parameter;

// Steps through the map from its start, so the cost grows with n. The position is not the key:
// with keys 0, 2 and 5, n = 1 gives the entry of key 2 and n = 3 gives null.
template <class Map>
auto NthValue(const Map& map, std::size_t n) -> decltype(&map.begin()->second) {
  if (n >= map.size()) return nullptr;
  return &std::next(map.begin(), static_cast<std::ptrdiff_t>(n))->second;
}

InterfaceObject* FindIn(const Module_Info::PinMap& pins, std::int32_t index) {
  const auto it = pins.find(index);
  return it == pins.end() ? nullptr : it->second.get();
}

// An int32 count of elements that follow, each at least `minBytes` long.
std::int32_t ReadElementCount(platform::CArchive& ar, std::size_t minBytes) {
  std::int32_t count = 0;
  ar >> count;
  if (count < 0)
    ar.Fail(platform::CArchiveException::genericException, "negative count in a module type");
  // Checks the count against the smallest possible element size before the caller starts its loop.
  ar.CheckCount(static_cast<std::uint64_t>(count), minBytes);
  return count;
}

}  // namespace

namespace {
// Named arrays, because a string literal cannot be a template argument.
constexpr char kCug[] = "CUG";
constexpr char kCug2[] = "CUG2";
}  // namespace

CDocOb* NewPlainCug(Module_Info& type) { return NewDocumentOf<kCug>(type); }

CDocOb* NewCug2(Module_Info& type) { return NewDocumentOf<kCug2>(type); }

Module_Info::Module_Info() = default;

Module_Info::Module_Info(std::u16string id) : id_(std::move(id)), registered_(1) {}

// The DSP factory look-up reads `id` before it is moved from: members initialize in declaration
// order, and dspFactory_ is declared ahead of id_. Moving id_ up in the class would make the
// look-up use an emptied string.
Module_Info::Module_Info(std::u16string id, std::int32_t nameStringId, std::int32_t groupStringId,
                         DocumentFactory documentFactory, DspFactory dspFactory, ModuleFlags flags)
    : documentFactory_(documentFactory ? documentFactory : &NewPlainCug),
      dspFactory_(dspFactory ? dspFactory : DspFactoryTable::Find(id)),
      id_(std::move(id)),
      nameStringId_(nameStringId),
      groupStringId_(groupStringId),
      flags_(flags | ModuleFlag::builtIn),
      registered_(1) {
  // Qualified: a derived kind under construction still gets the base factory here.
  if (dspFactory_) ScanPins(Module_Info::CreateDspObject());
  hasDspPart_ = 1;
}

Module_Info::~Module_Info() { DeletePins(); }

// The order of reads is the file format. A file of version 118500 carries name and category but no
// help URL; one of 119075 has the URL too, but its parameters still lack names.
void Module_Info::Serialize(platform::CArchive& ar) {
  ArchiveReadWstring(ar, id_);
  std::int32_t flags = 0;
  ar >> nameStringId_ >> groupStringId_ >> flags;
  flags_ = ModuleFlags::FromBits(flags);
  const std::int32_t version = LoadingFileVersion();
  if (version >= kNameAndCategoryVersion) {
    ArchiveReadWstring(ar, name_);
    ArchiveReadWstring(ar, category_);
  }
  if (version >= kHelpUrlVersion) ArchiveReadWstring(ar, helpUrl_);
  ReadPinList(ar, plugs_);
  ReadPinList(ar, guiPlugs_);
  ReadParameters(ar);
}

void Module_Info::ReadPinList(platform::CArchive& ar, PinMap& pins) {
  const std::int32_t count = ReadElementCount(ar, 2);
  for (std::int32_t i = 0; i < count; ++i) {
    auto* pin = ar.ReadObjectAs<InterfaceObject>();
    // A second pin of one index stays with the archive, which hands it back to the loader.
    if (!pin || pins.contains(pin->GetPinIndex())) continue;
    // Takes the pin over from the archive before the map becomes its owner, so that it does not
    // have two owners.
    ar.Adopt(this, pin);
    pins.emplace(pin->GetPinIndex(), pin);
  }
}

void Module_Info::ReadParameters(platform::CArchive& ar) {
  // 12 bytes are the three int32 values each parameter has in any version; the name comes on top
  // in later ones.
  const std::int32_t count = ReadElementCount(ar, 12);
  for (std::int32_t i = 0; i < count; ++i) {
    ParameterDescription parameter;
    std::int32_t flags = 0;
    ar >> parameter.id >> parameter.datatype >> flags;
    parameter.flags = ParameterFlags::FromBits(flags);
    if (LoadingFileVersion() >= kParameterNameVersion) ArchiveReadWstring(ar, parameter.name);
    // Here the last entry of a repeated id wins, whereas ReadPinList keeps the first pin of an
    // index.
    parameters_.insert_or_assign(parameter.id, std::move(parameter));
  }
}

void* Module_Info::CreateSdkInstance(std::int32_t /*kind*/) { return nullptr; }

bool Module_Info::HasGuiClass(std::int32_t /*kind*/) { return false; }

CVisualOb* Module_Info::CreateGuiVisual() { return guiFactory_ ? guiFactory_(*this) : nullptr; }

ug_base* Module_Info::CreateDspObject() {
  if (!dspFactory_) return nullptr;
  ug_base* object = dspFactory_();
  // The object keeps a pointer to this type, so the type must outlive it.
  if (object) object->SetModuleInfo(this);
  return object;
}

CDocOb* Module_Info::CreateDocumentObject() {
  return documentFactory_ ? documentFactory_(*this) : nullptr;
}

std::u16string Module_Info::GetGroupText() {
  return groupStringId_ != 0 ? LoadResourceText(groupStringId_) : category_;
}

std::u16string Module_Info::GetNameText() {
  if (nameStringId_ != 0) {
    std::u16string text = LoadResourceText(nameStringId_);
    if (!text.empty()) return text;
  }
  return name_.empty() ? id_ : name_;  // a built-in type without text is known by its id
}

std::u16string Module_Info::GetFilePath() { return {}; }
std::int32_t Module_Info::GetSdkVersion() { return 0; }
std::int32_t Module_Info::GetGraphicsApi() { return 0; }
bool Module_Info::CanCreate() { return true; }
bool Module_Info::IsModuleLoaded() { return false; }
bool Module_Info::IsExternal() { return false; }

InterfaceObject* Module_Info::FindPlug(std::int32_t pinIndex) const {
  return FindIn(plugs_, pinIndex);
}

InterfaceObject* Module_Info::FindGuiPlug(std::int32_t pinIndex) const {
  return FindIn(guiPlugs_, pinIndex);
}

const ParameterDescription* Module_Info::FindParameter(std::int32_t parameterId) const {
  const auto it = parameters_.find(parameterId);
  return it == parameters_.end() ? nullptr : &it->second;
}

InterfaceObject* Module_Info::PinAt(std::size_t n) const {
  const auto* pin = NthValue(plugs_, n);
  return pin ? pin->get() : nullptr;
}

const ParameterDescription* Module_Info::ParameterAt(std::size_t n) const {
  return NthValue(parameters_, n);
}

// If the object lists an audio input and then a parameter input with a negative id and field 0,
// they become pins 0 and 1. Pin 1 is bound to parameter 0, and its name, datatype and default then
// describe that parameter.
void Module_Info::ScanPins(ug_base* object) {
  if (!object) return;
  PinList list;
  object->ListInterface(list);
  // The object is gone before the list is read, so list entries must not depend on it.
  delete object;
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto pin = std::make_unique<InterfaceObject>(list[i]);
    const auto index = static_cast<std::int32_t>(i);
    pin->SetPinIndexField(index);
    pin->ClearBindings();
    const bool gui = pin->GetFlags().Has(PinFlag::gui);
    if (gui) pin->AddFlags(PinFlag::builtInGui);
    if (pin->GetFlags() & kParameterPinFlags) {
      // Runs before the field test below, so that RegisterParameter does not see a negative id.
      if (pin->ParameterId() < 0) pin->SetParameterBinding(0, pin->ParameterField());
      if (pin->ParameterField() == 0 && (!gui || pin->GetDirection() == kDirOut))
        RegisterParameter(*pin);
    }
    // Comes last because it moves the pin away, and RegisterParameter still has to read it.
    SetPlug(index, std::move(pin));
  }
}

// When several pins share a parameter id, the later pin overwrites what the earlier one wrote.
// Metadata is the exception: a pin that is not an enum leaves it as it was.
void Module_Info::RegisterParameter(const InterfaceObject& pin) {
  ParameterDescription& parameter = GetOrCreateParameter(pin.ParameterId());
  parameter.name = pin.NameRef();
  parameter.flags = ParameterFlagsOfPin(pin.GetFlags()) | ParameterFlag::persistent;
  parameter.datatype = pin.GetDatatype();
  parameter.defaultText = pin.DefaultRef();
  if (parameter.datatype == kDtEnum) parameter.metadata = pin.MetadataRef();
}

ParameterDescription& Module_Info::GetOrCreateParameter(std::int32_t parameterId) {
  // try_emplace leaves an existing description untouched, so the id is filled in only for a new
  // one.
  auto [it, inserted] = parameters_.try_emplace(parameterId);
  if (inserted) it->second.id = parameterId;
  return it->second;
}

// Pointers obtained from FindPlug, PinAt or FindParameter are dead after this.
void Module_Info::DeletePins() {
  plugs_.clear();
  guiPlugs_.clear();
  parameters_.clear();
}

// A refusal leaves the type unchanged. Pins that are already there, for example from an archive
// record, are kept: the new factory is scanned only when the pin map is empty.
bool Module_Info::AttachDspFactory(DspFactory factory) {
  if (dspFactory_ || !factory) return false;
  dspFactory_ = factory;
  if (plugs_.empty()) ScanPins(Module_Info::CreateDspObject());
  hasDspPart_ = 1;
  return true;
}

// Replacing a pin deletes the old description, so pointers to it from earlier look-ups end here.
void Module_Info::SetPlug(std::int32_t pinIndex, std::unique_ptr<InterfaceObject> pin) {
  plugs_.insert_or_assign(pinIndex, std::move(pin));
}

void Module_Info::SetGuiPlug(std::int32_t pinIndex, std::unique_ptr<InterfaceObject> pin) {
  guiPlugs_.insert_or_assign(pinIndex, std::move(pin));
}

}  // namespace quillon
