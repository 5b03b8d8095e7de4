/*
 * Builds typed parameters from a datatype number, and the host control parameters from an id. Five
 * host controls have classes of their own; the rest come from a table row that is turned into a
 * ParameterDescription and passed through the same MakePatchParameter that module parameters use.
 * Range and enum list are put on after construction, since the constructor takes only the default
 * text from the description.
 */
#include "patches/PatchParameterFactory.h"

#include "patches/PatchParameter.h"
#include "patches/PatchParameter_host.h"
#include "engine/module/HostControls.h"
#include "engine/module/ParameterDescription.h"

namespace quillon {
namespace {

// Ignore program change, private and persistent: the settings of a structure.
constexpr ParameterFlags kSettingFlags =
    ParameterFlag::ignoreProgramChange | ParameterFlag::isPrivate | ParameterFlag::persistent;
constexpr ParameterFlags kPerVoice = ParameterFlag::polyphonic;
constexpr ParameterFlags kVoiceGate = ParameterFlag::polyphonicGate;
constexpr ParameterFlags kNone;

// One row of the table below, found by position, so a row must not be removed or moved without its
// id. An absent enumList is an empty string, not null, because its first character is read to test
// for one.
struct HostControlParameter {
  std::int32_t datatype;
  ParameterFlags flags;
  float minimum, maximum;
  const char16_t* defaultText;
  const char16_t* enumList;
};

// Ids 5 to 24; 13 has none.
constexpr HostControlParameter kValueControls[] = {
    {6, kPerVoice, 0, 10, u"", u""},               // 5 Voice/Trigger
    {6, kPerVoice | kVoiceGate, 0, 10, u"", u""},  // 6 Voice/Gate
    {6, kPerVoice, 0, 10, u"", u""},               // 7 Voice/Pitch
    {6, kPerVoice, 0, 10, u"", u""},               // 8 Voice/VelocityKeyOn
    {6, kPerVoice, 0, 10, u"", u""},               // 9 Voice/VelocityKeyOff
    {6, kPerVoice, 0, 10, u"", u""},               // 10 Voice/Aftertouch
    {8, kPerVoice, 0, 127, u"", u""},              // 11 Voice/VirtualVoiceId
    {6, kPerVoice, 0, 10, u"", u""},               // 12 Voice/Active
    {-1, kNone, 0, 0, u"", u""},                   // 13
    {8, kSettingFlags, 1, 128, u"768", u""},       // 14 VoiceAllocationMode
    {6, kNone, -1, 1, u"", u""},                   // 15 Bender
    {6, kNone, 0, 10, u"", u""},                   // 16 HoldPedal
    {6, kNone, 0, 1, u"", u""},                    // 17 Channel Pressure
    {6, kNone, 0, 10, u"", u""},                   // 18 Time/BPM
    {6, kNone, 0, 10, u"", u""},                   // 19 Time/SongPosition
    {4, kNone, 0, 0, u"", u""},                    // 20 Time/TransportPlaying
    {8, kSettingFlags, 1, 128, u"6", u""},         // 21 Polyphony
    {8, kSettingFlags, 0, 128, u"3", u""},         // 22 ReserveVoices
    {0, kSettingFlags, 0, 0, u"2", u"Off=0,2x=2,3x=3,4x=4,8x=8,16x=16,32x=32"},  // 23
    {0, kSettingFlags, 0, 0, u"5", u"3=3,5=5,7=7,9=9"},  // 24 Oversampling/Filter
};

template <typename P>
void setRange(PatchParameter_base& parameter, float minimum, float maximum) {
  // A parameter of another type is left alone, so the caller can try int and float in turn without
  // looking at the datatype.
  if (auto* typed = dynamic_cast<P*>(&parameter)) {
    using T = decltype(typed->Metadata().Minimum());
    // The bounds in the table are whole numbers, so the cast to int loses nothing.
    typed->Metadata().SetMinimum(static_cast<T>(minimum));
    typed->Metadata().SetMaximum(static_cast<T>(maximum));
  }
}

}  // namespace

// The metadata is not filled in here: an enum has no list from the caller until
// ApplyDescriptionMetadata is called.
std::unique_ptr<PatchParameter_base> MakePatchParameter(const ParameterDescription& description,
                                                        CDocOb* owner) {
  switch (description.datatype) {
    case 0:
      return std::make_unique<PatchParameterEnum>(description, owner);
    case 1:
      return std::make_unique<PatchParameterText>(description, owner);
    case 4:
      return std::make_unique<PatchParameterBool>(description, owner);
    case 6:
      return std::make_unique<PatchParameterFloat>(description, owner);
    case 8:
      return std::make_unique<PatchParameterInt>(description, owner);
    case 10:
      return std::make_unique<PatchParameterBlob>(description, owner);
    default:
      return nullptr;
  }
}

// Parameters that are neither enum nor text ignore the metadata string.
void ApplyDescriptionMetadata(PatchParameter_base& parameter, const std::u16string& metadata) {
  if (auto* enumParameter = dynamic_cast<PatchParameterEnum*>(&parameter))
    enumParameter->Metadata().SetEnumList(metadata);
  else if (auto* textParameter = dynamic_cast<PatchParameterText*>(&parameter))
    textParameter->Metadata().SetFileExtension(metadata);
}

std::unique_ptr<PatchParameter_base> MakeHostControlParameter(std::int32_t id) {
  std::unique_ptr<PatchParameter_base> made;
  switch (id) {
    case kHcPatchCommands:
      made = std::make_unique<PatchParameter_host_PatchCommands>();
      break;
    case kHcMidiChannelIn:
      made = std::make_unique<PatchParameter_host_MidiChannelIn>();
      break;
    case kHcProgramNamesList:
      made = std::make_unique<PatchParameter_host_ProgramNamesList>();
      break;
    case kHcProgram:
      made = std::make_unique<PatchParameter_host_Program>();
      break;
    case kHcProgramName:
      made = std::make_unique<PatchParameter_host_ProgramName>();
      break;
    default:
      break;
  }
  // Set only by one of the five cases above. These return here and take no range, list or storage
  // from the table.
  if (made) {
    made->SetHostControl(id, HostControlName(id));
    made->SetPrivate(true);
    made->SetAutomationCode(HostControlAutomation(id));
    return made;
  }
  // Id 13 has to be stopped here: its row has datatype -1, for which MakePatchParameter returns
  // null, and the result is used below without a check. The bounds test also keeps the table index
  // valid.
  if (id < kHcVoiceTrigger || id >= kHostControlCount || id == kHcPlaceholder) return nullptr;
  // The table starts at id 5, so id 14 reads row 9, the voice allocation mode.
  const HostControlParameter& entry = kValueControls[id - kHcVoiceTrigger];
  ParameterDescription description;
  description.flags = entry.flags;
  description.datatype = entry.datatype;
  description.defaultText = entry.defaultText;
  // The oversampling filter is the exception in the table: it gets a name of its own and -1 in
  // place of the control's automation code. SetHostControl below still uses the usual control
  // name.
  description.name =
      id == kHcOversamplingFilter ? u"Oversampling Filter Poles" : HostControlName(id);
  description.automation = id == kHcOversamplingFilter ? -1 : HostControlAutomation(id);
  // No owner is passed.
  made = MakePatchParameter(description, nullptr);
  made->SetHostControl(id, HostControlName(id));
  // Fed by voices, MIDI, the host's time or the structure's settings, never a host parameter.
  made->SetPrivate(true);
  made->SetIgnoreProgramChange(entry.flags.Has(ParameterFlag::ignoreProgramChange));
  // At most one of these two calls takes effect, depending on the row's datatype; for bool and
  // enum rows neither does, and their 0 bounds go unused.
  setRange<PatchParameterInt>(*made, entry.minimum, entry.maximum);
  setRange<PatchParameterFloat>(*made, entry.minimum, entry.maximum);
  if (*entry.enumList) {
    ApplyDescriptionMetadata(*made, entry.enumList);
  } else {
    made->AllocateStorage(true, -1);
  }
  return made;
}

}  // namespace quillon
