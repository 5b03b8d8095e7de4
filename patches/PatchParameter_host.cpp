/*
 * Implements parameters that keep no value of their own but stand for state held by the patch
 * manager or its owner, such as the program, its name and the MIDI channel. A value write goes
 * from SetField to the class's SetHostValue, and a read from GetField to GetHostValue, past the
 * per-voice storage of the base class. The kind given at construction decides which metadata
 * fields a control answers. Without a manager, writes of these values have no effect and reads
 * give a fallback.
 */
#include "patches/PatchParameter_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/patch/PatchValue.h"
#include "engine/queue/MyStreams.h"
#include "engine/text/NumberText.h"
#include "patches/CPatchManager.h"
#include "patches/IPatchOwner.h"

namespace quillon {
namespace {

// Null or short data reads as 0, which callers cannot tell from a real 0.
std::int32_t intFrom(const void* data, std::int32_t size) {
  std::int32_t value = 0;
  if (data && size >= 4) std::memcpy(&value, data, 4);
  return value;
}

bool isMetadataField(std::int32_t field) {
  // A plain number range: it relies on the enum list lying between these two fields, as SetField
  // and GetField handle it under this test.
  return field >= patch_field::kRangeMinimum && field <= patch_field::kFileExtension;
}

}  // namespace

float NormalizedOfProgram(std::int32_t program) {
  // Program 64 gives 64 / 127, about 0.504, and 200 is first held to 127 and gives 1.
  return static_cast<float>(std::clamp(program, 0, 127)) / 127.0f;
}

std::optional<std::int32_t> ProgramOfNormalized(float normalised) {
  // clamp lets a NaN through, and converting NaN to an integer is undefined, so it is turned away
  // first.
  if (std::isnan(normalised)) return std::nullopt;
  // The fraction is cut off: 0.5 gives 63.5 and so program 63. Clamping before the cast keeps
  // large inputs within what an int can hold, so 1.5 gives 127.
  return static_cast<std::int32_t>(std::clamp(normalised * 127.0f, 0.0f, 127.0f));
}

PatchParameter_host::PatchParameter_host(Kind kind, const std::u16string& name)
    : kind_(kind), isText_(kind == Kind::text) {
  SetName(name);
  // Private keeps the control out of IsHostVisible. Not persistent means that
  // IsOrdinaryOrPersistent turns false once SetHostControl gives it an id.
  SetPrivate(true);
  SetPersistent(false);
}

std::vector<std::uint8_t> PatchParameter_host::IntBytes(std::int32_t value) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

std::vector<std::uint8_t> PatchParameter_host::TextBytes(const std::u16string& text) {
  const std::uint8_t* data = RawDataOfWstring(text);
  return {data, data + RawSizeOfWstring(text)};
}

void PatchParameter_host::SetRange(std::int32_t minimum, std::int32_t maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

bool PatchParameter_host::metadataField(std::int32_t field,
                                        std::vector<std::uint8_t>& bytes) const {
  // False means that the kind has no such field; a field held but empty returns true with no
  // bytes. text_ serves two kinds, as the command list for one and the file extension for the
  // other.
  switch (kind_) {
    case Kind::ranged:
      if (field == patch_field::kRangeMinimum) bytes = IntBytes(minimum_);
      if (field == patch_field::kRangeMaximum) bytes = IntBytes(maximum_);
      return field == patch_field::kRangeMinimum || field == patch_field::kRangeMaximum;
    case Kind::commands:
      if (field == patch_field::kEnumList) bytes = TextBytes(text_);
      return field == patch_field::kEnumList;
    case Kind::text:
      if (field == patch_field::kFileExtension) bytes = TextBytes(text_);
      return field == patch_field::kFileExtension;
  }
  return false;
}

void PatchParameter_host::SetField(std::int32_t field, const void* data, std::int32_t size,
                                   std::int32_t voice, std::int32_t patch) {
  if (field == patch_field::kValue) {
    // Voice and patch are ignored, and no change number is taken, since the manager holds the one
    // value.
    SetHostValue(data, size);
  } else if (isMetadataField(field)) {
    if (kind_ == Kind::ranged && field == patch_field::kRangeMinimum)
      minimum_ = intFrom(data, size);
    if (kind_ == Kind::ranged && field == patch_field::kRangeMaximum)
      maximum_ = intFrom(data, size);
    if ((kind_ == Kind::commands && field == patch_field::kEnumList) ||
        (kind_ == Kind::text && field == patch_field::kFileExtension))
      text_ = WstringFromRaw(data, size);
  } else if (field != patch_field::kShortName && field != patch_field::kDefault) {
    // The base reports the change itself, so returning here avoids a second report.
    PatchParameter_base::SetField(field, data, size, voice, patch);
    return;
  }
  // Reports the caller's bytes whatever the patch, unlike the base ReportChange. Short name and
  // default writes get here too, without changing anything.
  if (Manager()) Manager()->OnParameterChanged(*this, field, voice, data, size);
}

FieldBytes PatchParameter_host::GetField(std::int32_t field, std::int32_t voice,
                                         std::int32_t patch) {
  if (field == patch_field::kValue) return GetHostValue();
  // The base class answers 0, so this byte tells a host control from an ordinary parameter.
  if (field == patch_field::kHostControlMarker) return std::vector<std::uint8_t>{1};
  if (isMetadataField(field)) {
    std::vector<std::uint8_t> bytes;
    // Turns "not for this kind" into nullopt, so that an empty text still counts as present.
    if (!metadataField(field, bytes)) return std::nullopt;
    return bytes;
  }
  return PatchParameter_base::GetField(field, voice, patch);
}

std::int32_t PatchParameter_host::GetFieldSize(std::int32_t field, std::int32_t voice,
                                               std::int32_t patch) {
  if (isMetadataField(field)) {
    const FieldBytes bytes = GetField(field, voice, patch);
    // A metadata field that the kind lacks counts as 0 bytes; it does not fall back on the fixed
    // size table as the base does.
    return bytes ? static_cast<std::int32_t>(bytes->size()) : 0;
  }
  return PatchParameter_base::GetFieldSize(field, voice, patch);
}

std::int32_t PatchParameter_host::GetFieldDatatype(std::int32_t field) const {
  // Text controls use code 1 and the int32 ones 8, matching the two forms that ReadValues takes
  // from the stream.
  if (field == patch_field::kValue || field == patch_field::kDefault) return isText_ ? 1 : 8;
  if (isMetadataField(field)) {
    if (kind_ == Kind::ranged) return 8;
    if (kind_ == Kind::text) return 1;
    return field == patch_field::kEnumList ? 1 : -1;
  }
  return PatchParameter_base::GetFieldDatatype(field);
}

void PatchParameter_host::ReadValues(my_input_stream& in) {
  // The stream holds one bare value, with no voice or patch numbers in front. It goes straight to
  // SetHostValue and so skips the report that ends SetField.
  WhileApplyingDspValues([&] {
    if (isText_) {
      std::u16string text;
      in.ReadWstring(text);
      SetHostValue(RawDataOfWstring(text), RawSizeOfWstring(text));
    } else {
      std::int32_t value = 0;
      in >> value;
      SetHostValue(&value, 4);
    }
  });
}

// ---- The five controls ----

PatchParameter_host_PatchCommands::PatchParameter_host_PatchCommands()
    : PatchParameter_host(Kind::commands, u"Patch Commands") {
  // Written as a field while no manager is set, so nobody is told.
  const std::u16string list = u"Copy Patch=1,Load Inst,Save Inst,Load Bank,Save Bank";
  // SetField keeps the text only for the commands kind, which the base constructor has already
  // set.
  SetField(patch_field::kEnumList, RawDataOfWstring(list), RawSizeOfWstring(list), 0, -1);
}

void PatchParameter_host_PatchCommands::SetHostValue(const void* data, std::int32_t size) {
  // A write is an order, not a state: the number goes to the owner and is not kept here.
  if (Manager() && Manager()->Owner()) Manager()->Owner()->OnPatchCommand(intFrom(data, size));
}

PatchParameter_host_MidiChannelIn::PatchParameter_host_MidiChannelIn()
    : PatchParameter_host(Kind::ranged, u"Midi Channel In") {
  SetRange(0, 16);
}

std::vector<std::uint8_t> PatchParameter_host_MidiChannelIn::GetHostValue() {
  // -1 lies outside the range 0..16, so it cannot be taken for a setting when no manager is there.
  return IntBytes(Manager() ? Manager()->GetMidiChannel() : -1);
}

void PatchParameter_host_MidiChannelIn::SetHostValue(const void* data, std::int32_t size) {
  if (Manager()) Manager()->SetMidiChannel(intFrom(data, size));
}

PatchParameter_host_ProgramNamesList::PatchParameter_host_ProgramNamesList()
    : PatchParameter_host(Kind::text, u"Program Names List") {}

std::vector<std::uint8_t> PatchParameter_host_ProgramNamesList::GetHostValue() {
  std::u16string list;
  CPatchManager* manager = Manager();
  // A count of 0 without a manager or owner also keeps the loop from using a null manager.
  const std::int32_t count = manager && manager->Owner() ? manager->Owner()->GetProgramCount() : 0;
  // Shown numbers start at 1 while the manager counts from 0: programs "Bass" and "Lead" give
  // "1:Bass,2:Lead," with a comma after the last one as well.
  for (std::int32_t n = 1; n <= count; ++n)
    list += IntToString(n) + u":" + manager->GetProgramName(n - 1) + u",";
  return TextBytes(list);
}

PatchParameter_host_Program::PatchParameter_host_Program()
    : PatchParameter_host(Kind::ranged, u"Program") {
  SetRange(0, 127);
}

std::vector<std::uint8_t> PatchParameter_host_Program::GetHostValue() {
  return IntBytes(Manager() ? Manager()->GetProgram() : 0);
}

void PatchParameter_host_Program::SetHostValue(const void* data, std::int32_t size) {
  if (Manager()) Manager()->SetProgram(intFrom(data, size));
}

void PatchParameter_host_Program::SetNormalized(float normalised) {
  // A NaN yields no program, and the selection stays as it is.
  if (const std::optional<std::int32_t> program = ProgramOfNormalized(normalised))
    SetHostValue(&*program, 4);
}

float PatchParameter_host_Program::GetNormalized(std::int32_t, std::int32_t) {
  return NormalizedOfProgram(Manager() ? Manager()->GetProgram() : 0);
}

std::u16string PatchParameter_host_Program::ValueText() {
  return IntToString(Manager() ? Manager()->GetProgram() : 0);
}

void PatchParameter_host_Program::OnProgramChange(std::int32_t) {
  // Replaces the base version, which returns early for a single-patch parameter, as this one is by
  // default, and would leave clients showing the old program.
  NotifyFieldChanged(patch_field::kValue, 0);
}

PatchParameter_host_ProgramName::PatchParameter_host_ProgramName()
    : PatchParameter_host(Kind::text, u"Program Name") {}

std::vector<std::uint8_t> PatchParameter_host_ProgramName::GetHostValue() {
  return TextBytes(Manager() ? Manager()->GetProgramName(-1) : std::u16string());
}

void PatchParameter_host_ProgramName::SetHostValue(const void* data, std::int32_t size) {
  if (Manager()) Manager()->SetProgramName(WstringFromRaw(data, size), -1);
}

void PatchParameter_host_ProgramName::OnProgramChange(std::int32_t) {
  // The text belongs to the program, so a new program means another name; as with the program
  // number, the base version would return before announcing it.
  NotifyFieldChanged(patch_field::kValue, 0);
}

namespace {
// Every class registers, whatever an earlier one answered.
[[maybe_unused]] const bool kHostParametersRegistered = [] {
  bool all = true;
  // The call stands to the left of &&, so it runs even when all is already false.
  all = RegisterPersistentClass<PatchParameter_host_Program>(25) && all;
  all = RegisterPersistentClass<PatchParameter_host_ProgramName>(26) && all;
  all = RegisterPersistentClass<PatchParameter_host_ProgramNamesList>(27) && all;
  return all;
}();
}  // namespace

}  // namespace quillon
