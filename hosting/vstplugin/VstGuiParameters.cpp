/*
 * Answers field reads and writes from GUI objects for a hosted plug-in's parameters and its
 * program controls. parameter_vst holds only a label and a controller code of its own, and fetches
 * names and values from the plug-in's host at each read. VstHostParameter holds no value at all
 * and passes reads and writes of its value to the owner. Written data arrives as raw bytes with a
 * size, which is checked before a number or text is taken from it.
 */
#include "hosting/vstplugin/VstGuiParameters.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/midi/ParameterFields.h"
#include "engine/module/PinDatatype.h"
#include "hosting/vstplugin/Ctl_VST_Plugin.h"
#include "patches/PatchParameter_base.h"

namespace quillon {
namespace {

// These must agree with kVstControllerMenu, where Learn is given 1 and UnLearn follows it as 2.
constexpr std::int32_t kMenuLearn = 1;
constexpr std::int32_t kMenuUnlearn = 2;

// Copies the bytes instead of casting the pointer, since data need not be aligned for an integer.
// On false, value keeps what the caller put there.
bool ReadInt(const void* data, std::int32_t size, std::int32_t& value) {
  if (!data || size < 4) return false;
  std::memcpy(&value, data, 4);
  return true;
}

std::u16string ReadText(const void* data, std::int32_t size) {
  if (!data || size <= 0) return {};
  // The division drops an odd last byte: 5 bytes give 2 characters, and the copy below then takes
  // 4 bytes.
  std::u16string text(static_cast<std::size_t>(size) / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  return text;
}

}  // namespace

// ---- parameter_vst ----

std::int32_t parameter_vst::GetFieldDatatype(std::int32_t field) const {
  using namespace patch_field;
  // The value counts as text because GetField returns the plug-in's display string for it. The
  // range and list fields get -1, in step with GetField, which returns nothing for them.
  switch (field) {
    case kValue:
      return kDtText;
    case kRangeMinimum:
    case kRangeMaximum:
    case kEnumList:
      return -1;
    default:
      return ParameterFieldDatatype(field);
  }
}

FieldBytes parameter_vst::GetField(std::int32_t field, std::int32_t voice, std::int32_t) {
  using namespace patch_field;
  // There is a single voice: 0 and -1 both reach it, and other voices get no bytes.
  if (voice != 0 && voice != -1) return std::nullopt;
  VstPluginHost& host = owner_->Host();
  switch (field) {
    case kValue:
      return FieldBytesOfText(host.GetParameterDisplay(index_));
    case kShortName:
      // Tests whether a label was ever written, not whether it has text, so a label written as
      // empty still hides the plug-in's name.
      return FieldBytesOfText(label_ ? *label_ : host.GetParameterName(index_));
    case kLongName:
      return FieldBytesOfText(host.GetParameterName(index_));
    case kMenuItems:
      return FieldBytesOfText(kVstControllerMenu);
    case kMenuSelection:
      // A menu choice is acted on in SetField and not kept; its result is read through
      // kAutomation.
      return FieldBytesOf<std::int32_t>(-1);
    case kFileExtension:
      return FieldBytesOfText(u"");
    case kIgnoreProgramChange:
    case kPrivate:
    case kHostControlMarker:
      return FieldBytesOf<std::uint8_t>(0);
    case kAutomation:
      return FieldBytesOf(controllerCode_);
    case kNormalized:
      return FieldBytesOf(host.GetParameter(index_));
    default:
      return std::nullopt;
  }
}

void parameter_vst::SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t,
                             std::int32_t) {
  using namespace patch_field;
  std::int32_t number = 0;
  switch (field) {
    case kNormalized: {
      float value = 0.0f;
      if (!data || size < 4) return;
      std::memcpy(&value, data, 4);
      // Comparisons with NaN are false, so the negated test turns it into 0 along with negative
      // values. With the upper limit below, -0.2 is sent as 0 and 1.7 as 1.
      if (!(value >= 0.0f)) value = 0.0f;  // NaN too
      owner_->Host().SetParameter(index_, std::min(value, 1.0f));
      // Must follow SetParameter, because GetField reads the value back from the host.
      owner_->TellParameterValue(index_);
      return;
    }
    case kMenuSelection:
      if (!ReadInt(data, size, number)) return;
      // Learning is itself a controller code, -2 << 24, so it takes the place of any earlier
      // binding of this parameter.
      if (number == kMenuLearn) owner_->SetControllerCode(index_, kVstLearnCode);
      if (number == kMenuUnlearn) owner_->SetControllerCode(index_, -1);
      return;
    case kAutomation:
      // Unbound, waiting, or a code that binds; anything else is refused and shown again.
      if (ReadInt(data, size, number) &&
          (number == -1 || number == kVstLearnCode || BindsController(number))) {
        owner_->SetControllerCode(index_, number);
      } else {
        // Data too short for a number also ends here. The stored code has not changed, so a fresh
        // read gives the old one.
        owner_->TellWatchers(index_, field);
      }
      return;
    case kShortName:
      label_ = ReadText(data, size);
      owner_->TellWatchers(index_, field);
      return;
    default:
      return;
  }
}

// ---- VstHostParameter ----

std::u16string VstHostParameter::Name() const {
  static constexpr std::array<const char16_t*, vst_handle::kHostParameterCount> kNames = {
      u"Program", u"ProgramName", u"ProgramNamesList", u"MidiChannelIn", u"PatchCommands"};
  // Handle 10003 gives k = 3, "MidiChannelIn"; a handle outside the five gives an empty name. The
  // order of kNames must follow the handle numbers.
  const std::int32_t k = handle_ - vst_handle::kFirstHostParameter;
  return k >= 0 && k < vst_handle::kHostParameterCount ? kNames[static_cast<std::size_t>(k)] : u"";
}

std::int32_t VstHostParameter::GetFieldDatatype(std::int32_t field) const {
  if (field != patch_field::kValue) return ParameterFieldDatatype(field);
  return handle_ == vst_handle::kProgramName || handle_ == vst_handle::kProgramNamesList ? kDtText
                                                                                         : kDtInt;
}

FieldBytes VstHostParameter::GetField(std::int32_t field, std::int32_t voice, std::int32_t) {
  using namespace patch_field;
  if (voice != 0 && voice != -1) return std::nullopt;
  switch (field) {
    case kValue:
      switch (handle_) {
        case vst_handle::kProgram:
          return FieldBytesOf(owner_.GetCurrentProgram());
        case vst_handle::kProgramName:
          return FieldBytesOfText(owner_.GetCurrentProgramName());
        case vst_handle::kProgramNamesList:
          return FieldBytesOfText(owner_.ProgramNamesList());
        default:
          // MidiChannelIn and PatchCommands read as 0; a command runs when written and leaves no
          // value behind.
          return FieldBytesOf<std::int32_t>(0);
      }
    case kShortName:
    case kLongName:
      return FieldBytesOfText(Name());
    case kEnumList:
      return FieldBytesOfText(kVstPatchCommands);
    case kHostControlMarker:
    case kPrivate:
      return FieldBytesOf<std::uint8_t>(1);
    default:
      return std::nullopt;
  }
}

void VstHostParameter::SetField(std::int32_t field, const void* data, std::int32_t size,
                                std::int32_t, std::int32_t) {
  if (field != patch_field::kValue) return;
  std::int32_t number = 0;
  // The list of program names and the MIDI channel fall to the default, so writes to them have no
  // effect.
  switch (handle_) {
    case vst_handle::kProgram:
      if (ReadInt(data, size, number)) owner_.SelectProgram(number);
      return;
    case vst_handle::kProgramName:
      owner_.RenameCurrentProgram(ReadText(data, size));
      return;
    case vst_handle::kPatchCommands:
      if (ReadInt(data, size, number)) owner_.RunPatchCommand(number);
      return;
    default:
      return;
  }
}

}  // namespace quillon
