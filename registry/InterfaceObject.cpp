/*
 * Implements the description that all plugs of one module type's pin share. It is filled from a
 * pin description, a static record, explicit values or an archive, and afterwards answers
 * questions by combining its own fields with what the plug reports. Edits made through a plug
 * never touch those fields: the setters obtain a decorator from PlugDocumentServices and insert it
 * into that plug's chain. Without installed services such edits do nothing, and GetDspPlug answers
 * null.
 */
#include "registry/InterfaceObject.h"

#include <vector>

#include "engine/module/PinDatatype.h"
#include "engine/text/NumberText.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "engine/module/HostControls.h"
#include "registry/IPlug.h"
#include "registry/PlugDocumentServices.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(InterfaceObject, platform::CObject, 1)

namespace {

// The first file version that stores the host control by id.
constexpr std::int32_t kHostControlIdVersion = 120260;

// Static records may leave texts null, and building a string from a null pointer is undefined, so
// null becomes empty text here.
std::u16string OrEmpty(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

// Turns a record's marker text into the parameter field number: {FT_ENUM_LIST} gives 7, while a
// null or unknown marker gives 0.
std::int32_t FieldOfMarker(const char16_t* marker) {
  if (!marker) return 0;
  const std::u16string_view m(marker);
  if (m == u"{FT_SHORT_NAME}") return 1;
  if (m == u"{FT_ENUM_LIST}") return 7;
  return 0;
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Splits at commas and drops blanks after each comma, but not before one or at the start of the
// text. Empty items in the middle count, while a trailing comma adds none: "1,,2" gives three
// items and "1,2," gives two. The views point into the caller's text, which must outlive them.
std::vector<std::u16string_view> SplitItems(std::u16string_view rest) {
  std::vector<std::u16string_view> items;
  while (!rest.empty()) {
    const auto comma = rest.find(u',');
    if (comma == std::u16string_view::npos) {
      items.push_back(rest);
      break;
    }
    items.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  }
  return items;
}

}  // namespace

// A host-connected pin carries the host control's name as its own name, so the id is looked up
// from there.
InterfaceObject::InterfaceObject(const PinDescription& pin) : PinDescription(pin) {
  if (flags_ & PinFlag::hostConnected) hostControlId_ = LookupHostControl(name_);
  ApplyAudioInputRule();
}

// A static record takes no host control lookup here; only its marker selects a parameter field.
InterfaceObject::InterfaceObject(std::int32_t pinIndex, const StaticPinRecord& record)
    : PinDescription(OrEmpty(record.name), record.direction, record.datatype) {
  default_ = OrEmpty(record.defaultText);
  metadata_ = OrEmpty(record.metadata);
  flags_ = record.flags;
  pinIndex_ = pinIndex;
  parameterField_ = FieldOfMarker(record.marker);
  ApplyAudioInputRule();
}

// The host control name is a separate argument here, so the pin's own name can differ from it.
InterfaceObject::InterfaceObject(std::int32_t pinIndex, PinFlags flags, std::int32_t direction,
                                 std::int32_t datatype, std::u16string name,
                                 std::u16string defaultText, std::u16string metadata,
                                 const std::u16string& hostControlName)
    : PinDescription(std::move(name), direction, datatype) {
  default_ = std::move(defaultText);
  metadata_ = std::move(metadata);
  flags_ = flags;
  pinIndex_ = pinIndex;
  hostControlId_ = LookupHostControl(hostControlName);
  ApplyAudioInputRule();
}

// Marks an audio input unless it already has the mark or is declared linear. Each constructor
// calls it last, because it needs direction, datatype and flags in their final state.
void InterfaceObject::ApplyAudioInputRule() {
  if (direction_ == kDirIn && datatype_ == kDtAudio &&
      !(flags_ & (PinFlag::audioInputMark | PinFlag::linearInput)))
    flags_ |= PinFlag::audioInputMark;
}

// The read order is the stored format: moving one read shifts every value after it. Flags go
// through a plain 32-bit integer and are taken as stored, without the audio input rule.
void InterfaceObject::Serialize(platform::CArchive& ar) {
  ar >> direction_;
  ArchiveReadWstring(ar, name_);
  ArchiveReadWstring(ar, default_);
  ArchiveReadWstring(ar, metadata_);
  std::uint32_t flags = 0;
  ar >> flags >> datatype_ >> pinIndex_ >> parameterId_ >> parameterField_;
  flags_ = PinFlags::FromBits(flags);
  // Version 120259 and older hold a name at this place, which is read as a string and converted;
  // from 120260 on the id itself is read.
  if (LoadingFileVersion() >= kHostControlIdVersion) {
    ar >> hostControlId_;
  } else {
    std::u16string hostControl;
    ArchiveReadWstring(ar, hostControl);
    hostControlId_ = LookupHostControl(hostControl);
  }
}

// Exactly four items make a range, so "10, 0, 10, 0" is parsed in that order, while "0,10" or
// empty metadata gives a default PinRange.
PinRange InterfaceObject::ParseRange(const std::u16string& metadata) {
  const auto items = SplitItems(metadata);
  if (items.size() != 4) return {};
  return {StringToDouble(items[0]), StringToDouble(items[1]), StringToDouble(items[2]),
          StringToDouble(items[3])};
}

// MIDI pins never use a default, nor do hidden or spare ones, even if they have the
// adoptsInputDefault flag. For the rest that flag is enough on either side.
bool InterfaceObject::UsesDefaultValue(IPlug& plug) {
  if (plug.GetDatatype() == kDtMidi) return false;
  const bool side =
      plug.IsBuiltInGuiPin() ? plug.GetDirection() == kDirOut : plug.GetDirection() == kDirIn;
  if (plug.IsHidden() || plug.IsSpare()) return false;
  return side || Has(PinFlag::adoptsInputDefault);
}

bool InterfaceObject::HasAdoptedName(IPlug& plug) { return plug.AutoRenames() && !plug.IsSpare(); }

// A second line is refused only on an input that is neither audio nor MIDI; such an input takes
// one source.
bool InterfaceObject::AcceptsAnotherLine(IPlug& plug) {
  if (plug.GetLineCount() == 0) return true;
  const std::int32_t type = plug.GetDatatype();
  return type == kDtAudio || type == kDtMidi || plug.GetDirection() == kDirOut;
}

bool InterfaceObject::IsRemovableSpare(IPlug& plug) {
  return plug.AutoDuplicates() && plug.GetLineCount() == 0;
}

// False only when all three hold: the pin is an output or is fed by an enabled module, it lacks
// the 8400 flags, and it doesn't adopt an input default.
bool InterfaceObject::NeedsValueSource(IPlug& plug) {
  const bool sourced = plug.GetDirection() == kDirOut || plug.HasLineToEnabledModule();
  return !(sourced && !plug.HasPinFlags8400() && !Has(PinFlag::adoptsInputDefault));
}

bool InterfaceObject::IsVisible(IPlug& plug) {
  // This test comes first so that a wired pin stays visible whatever its flags or the owner's
  // options say.
  if (plug.GetLineCount() > 0) return true;
  PlugDocumentServices* services = PlugDocumentServices::Installed();
  if (Has(PinFlag::hiddenWithSpareOption) && services && services->OwnerHidesSparePlugs(plug))
    return false;
  return !(plug.IsMinimised() || plug.IsHidden() || plug.IsPrivate() || Has(PinFlag::noAutomation));
}

// GUI pins state this by flag, other pins by metadata that is exactly {AUTO}; pins that aren't
// enums are ruled out before either.
bool InterfaceObject::HasAutoEnumList(IPlug& plug) {
  if (plug.GetDatatype() != kDtEnum) return false;
  if (plug.IsGuiPin()) return Has(PinFlag::guiAutoEnumList);
  return metadata_ == u"{AUTO}";
}

// Goes back through the plug, since reading default_ here would miss a default set by a decorator.
std::u16string InterfaceObject::GetValueText(IPlug& plug) { return plug.GetDefault(); }

// For a filename pin the list text serves as the file extension; other pins give empty text.
std::u16string InterfaceObject::GetFileExtension(IPlug& plug) {
  return plug.IsFilename() ? plug.GetListText() : std::u16string();
}

UPlug* InterfaceObject::GetDspPlug(IPlug& plug) {
  PlugDocumentServices* services = PlugDocumentServices::Installed();
  return services ? services->DspPlugOf(plug) : nullptr;
}

std::u16string InterfaceObject::GetUnitText(IPlug& plug) {
  return plug.GetDatatype() == kDtAudio ? u"Volts" : u"";
}

// Compares with the shared default, so setting the type's own default inserts nothing. For
// example, with default "0", setting "5" adds a decorator to this plug, and other plugs of the
// type still read "0".
void InterfaceObject::InsertDefaultDecorator(IPlug& plug, const std::u16string& text,
                                             Notice notice) {
  if (text == default_) return;
  PlugDocumentServices* services = PlugDocumentServices::Installed();
  IPlugDescriptionDecorator* decorator = services ? services->MakeDefaultDecorator() : nullptr;
  if (!decorator) return;
  // The decorator joins the chain before it gets the text, and the text goes straight to it;
  // repeating the call on the plug could lead back here.
  plug.InsertDecorator(decorator);
  if (notice == Notice::quiet)
    decorator->SetDefaultQuietly(plug, text);
  else
    decorator->SetDefault(plug, text);
}

void InterfaceObject::SetDefault(IPlug& plug, const std::u16string& text) {
  InsertDefaultDecorator(plug, text, Notice::sent);
}

void InterfaceObject::SetDefaultQuietly(IPlug& plug, const std::u16string& text) {
  InsertDefaultDecorator(plug, text, Notice::quiet);
}

// The type's name stays unchanged for other plugs; only this plug gets a decorator with the new
// name.
void InterfaceObject::SetName(IPlug& plug, const std::u16string& text) {
  if (text == name_) return;
  PlugDocumentServices* services = PlugDocumentServices::Installed();
  IPlugDescriptionDecorator* decorator = services ? services->MakeNamableDecorator() : nullptr;
  if (!decorator) return;
  plug.InsertDecorator(decorator);
  decorator->SetName(plug, text);
}

// The new index is given when the decorator is made, so no later call has to set it; an index
// equal to the shared one needs no decorator.
void InterfaceObject::SetPinIndex(IPlug& plug, std::int32_t index) {
  if (index == pinIndex_) return;
  PlugDocumentServices* services = PlugDocumentServices::Installed();
  if (IPlugDescriptionDecorator* d =
          services ? services->MakeAutoduplicateDecorator(index) : nullptr)
    plug.InsertDecorator(d);
}

}  // namespace quillon
