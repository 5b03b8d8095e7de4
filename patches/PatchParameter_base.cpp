/*
 * Turns numbered field reads and writes into stored bytes, messages to the DSP twin and
 * announcements to the patch manager. SetField is the way in: a value write resolves its patch,
 * takes a change number and stores the bytes, then goes on to the twin, the manager and the owner.
 * NotifyFieldChanged reads a field back through GetField and hands the result to the manager.
 * Values sit in one storage per voice, so AllocateStorage has to run before a value can be kept.
 */
#include "patches/PatchParameter_base.h"

#include <algorithm>
#include <cstring>

#include "document/docob/CDocOb.h"
#include "engine/midi/ParameterFields.h"
#include "engine/patch/PatchValue.h"
#include "engine/queue/QueMessages.h"
#include "patches/CPatchManager.h"
#include "patches/IPatchOwner.h"
#include "patches/dialogs/AssignControllerDialog.h"
#include "engine/module/ParameterDescription.h"

namespace quillon {
namespace {

// The int32 at the start of a field write; false when fewer than 4 bytes came.
bool readInt(const void* data, std::int32_t size, std::int32_t& value) {
  if (!data || size < 4) return false;
  // Copied rather than read through an int pointer, because the caller's bytes may have no int
  // alignment.
  std::memcpy(&value, data, 4);
  return true;
}

// On false the output keeps what it held, so callers act only on true.
bool readByte(const void* data, std::int32_t size, std::uint8_t& value) {
  if (!data || size < 1) return false;
  value = *static_cast<const std::uint8_t*>(data);
  return true;
}

}  // namespace

PatchParameter_base::PatchParameter_base() = default;

// Leaves the parameter without a manager and without storage: until AllocateStorage runs,
// VoiceCount is 0 and value reads find nothing. It also starts as single-patch, since
// ignoreProgramChange_ begins true.
PatchParameter_base::PatchParameter_base(const ParameterDescription& description, CDocOb* owner)
    : private_(description.flags.Has(ParameterFlag::isPrivate)),
      automation_(description.automation),
      name_(description.name),
      persistent_(description.flags.Has(ParameterFlag::persistent)),
      owner_(owner),
      parameterId_(description.id),
      polyphonic_(description.flags.Has(ParameterFlag::polyphonic)),
      polyphonicGate_(description.flags.Has(ParameterFlag::polyphonicGate)) {}

PatchParameter_base::~PatchParameter_base() = default;

void PatchParameter_base::SetHostControl(std::int32_t id, const std::u16string& name) {
  hostControl_ = id;
  hostControlName_ = name;
}

// The base SetField has no case for this field and merely reports it; a class that holds a list
// has to keep it in its own override.
void PatchParameter_base::SetEnumList(const std::u16string& list) {
  SetField(patch_field::kEnumList, RawDataOfWstring(list), RawSizeOfWstring(list), 0, -1);
}

// True says that the parameter is of the text type, not that the stored text changed.
bool PatchParameter_base::SetValueText(const std::u16string& text) {
  if (Datatype() != PatchValueType<std::u16string>::kDatatype) return false;
  SetField(patch_field::kValue, RawDataOfWstring(text), RawSizeOfWstring(text), 0, -1);
  return true;
}

void PatchParameter_base::SetStoredHandle(std::int32_t handle, std::uint8_t kind) {
  storedHandle_ = handle;
  storedHandleKind_ = kind;
}

// ---- Storage ----

PatchStorageBase* PatchParameter_base::storage(std::int32_t voice) const {
  // The bound is the storage allocated, not kVoices, so voice 5 of a monophonic parameter gives
  // null.
  if (voice < 0 || voice >= VoiceCount()) return nullptr;
  return storage_[static_cast<std::size_t>(voice)].get();
}

bool PatchParameter_base::IsSinglePatch() const {
  if (ignoreProgramChange_) return true;
  // The parameter's own flag comes first; failing that, the plug-in object may still hold the
  // whole owning module to one patch. Without a manager or an owner the flag alone decides.
  IPatchOwner* owner = manager_ ? manager_->Owner() : nullptr;
  return owner && owner_ && owner->IgnoresProgramChange(owner_);
}

std::int32_t PatchParameter_base::CurrentPatch() const {
  if (IsSinglePatch() || !manager_) return 0;
  return manager_->GetProgram();
}

std::int32_t PatchParameter_base::PatchCount() const {
  // AllocateStorage and SetIgnoreProgramChange give every voice the same patch count, so the first
  // voice speaks for all.
  return storage_.empty() ? 0 : storage_.front()->PatchCount();
}

std::int32_t PatchParameter_base::resolvePatch(std::int32_t patch) const {
  // Translates -1 and nothing else: -2 or 500 comes back unchanged, and callers must still check
  // the range.
  return patch == -1 ? CurrentPatch() : patch;
}

void PatchParameter_base::AllocateStorage(bool initialise, std::int32_t patches) {
  storage_.clear();
  // -1 is replaced before the clamp, which would otherwise turn it into 1. Explicit counts are
  // then held to 1..128: 0 becomes 1 and 200 becomes 128.
  if (patches == -1) patches = IsSinglePatch() ? 1 : kPatches;
  patches = std::clamp(patches, 1, kPatches);
  const std::int32_t voices = polyphonic_ ? kVoices : 1;
  for (std::int32_t v = 0; v < voices; ++v) {
    if (IsVariableSize())
      storage_.push_back(std::make_unique<PatchStorageVariableSize>(patches));
    else
      storage_.push_back(std::make_unique<PatchStorageFixedSize>(patches, ValueSize()));
  }
  if (!initialise) return;
  const std::vector<std::uint8_t> value = DefaultBytes();
  // Defaults go straight into the storage, not through SetField, so they take no change number and
  // nobody is told.
  for (auto& s : storage_)
    for (std::int32_t p = 0; p < patches; ++p)
      s->SetValue(value.data(), static_cast<std::int32_t>(value.size()), p);
}

void PatchParameter_base::SetIgnoreProgramChange(bool ignore) {
  ignoreProgramChange_ = ignore;
  if (storage_.empty()) return;
  // Asks IsSinglePatch instead of using the argument, because clearing the flag still leaves one
  // patch when the owner ignores program changes for this module.
  const std::int32_t patches = IsSinglePatch() ? 1 : kPatches;
  for (auto& s : storage_) s->Resize(patches);
  // The current patch may just have moved, for example from 5 to 0 when program 5 is selected, so
  // the value on show can differ although nobody wrote one.
  NotifyFieldChanged(patch_field::kValue, 0);
  NotifyFieldChanged(patch_field::kNormalized, 0);
}

bool PatchParameter_base::StoreValue(std::int32_t voice, std::int32_t patch, const void* data,
                                     std::int32_t size) {
  PatchStorageBase* s = storage(voice);
  // Does not resolve -1 but refuses it, so callers pass a real patch number.
  if (!s || patch < 0 || patch >= s->PatchCount()) return false;
  // Too few bytes for a fixed-size value are refused, as the storage would read past them. Extra
  // bytes are ignored: of 8 bytes given to a 4-byte value the first 4 are stored.
  if (!IsVariableSize() && size < ValueSize()) return false;
  return s->SetValue(data, IsVariableSize() ? size : ValueSize(), patch);
}

bool PatchParameter_base::HasValue(std::int32_t voice, std::int32_t patch) const {
  const PatchStorageBase* s = storage(voice);
  patch = resolvePatch(patch);
  return s && patch >= 0 && patch < s->PatchCount();
}

const std::uint8_t* PatchParameter_base::ValueData(std::int32_t voice, std::int32_t patch,
                                                   std::int32_t& size) const {
  size = 0;
  const PatchStorageBase* s = storage(voice);
  patch = resolvePatch(patch);
  if (!s || patch < 0 || patch >= s->PatchCount()) return nullptr;
  size = s->GetSize(patch);
  return s->GetData(patch);
}

// ---- Fields ----

void PatchParameter_base::SetField(std::int32_t field, const void* data, std::int32_t size,
                                   std::int32_t voice, std::int32_t patch) {
  using namespace patch_field;
  std::int32_t number = 0;
  std::uint8_t byte = 0;
  switch (field) {
    case kValue: {
      // Resolved before the number is taken, so that the number is booked under the patch that
      // receives the value.
      patch = resolvePatch(patch);
      bool newer = false;
      // Older than the change held (a later one came by another road): dropped.
      if (!takeStamp(voice, patch, voice == 0 ? changeStamp() : kNoStamp, newer)) break;
      // A newer change equal to the value held still goes on, its number with it: a copy
      // elsewhere may hold an older one that differs. Nothing here moves with it.
      const bool stored = StoreValue(voice, patch, data, size);
      // An equal value without a newer number ends here. Voices other than 0 carry no number, so
      // for them an equal write never goes further.
      if (!stored && !newer) break;
      // Under this flag the value came from the twin or reaches it by another road, and sending it
      // would echo it back.
      if (!applyingDspValues_) SendValueToDsp(patch, voice, 0);
      if (stored && patch == CurrentPatch()) {
        NotifyFieldChanged(kNormalized, voice);
        NotifyFieldChanged(kValue, voice);
      }
      // The owner hears of voice 0 alone, for any patch, and also when the number moved on but the
      // bytes did not.
      if (voice == 0 && manager_ && manager_->Owner())
        manager_->Owner()->OnValueStored(*this, patch);
      break;
    }
    case kShortName:
      name_ = WstringFromRaw(data, size);
      NotifyFieldChanged(kShortName, voice);
      break;
    case kMenuSelection:
      if (readInt(data, size, number)) selectMenuEntry(number);
      break;
    case kIgnoreProgramChange:
      if (readByte(data, size, byte)) SetIgnoreProgramChange(byte != 0);
      break;
    case kPrivate:
      if (readByte(data, size, byte)) private_ = byte != 0;
      NotifyFieldChanged(kPrivate, 0);
      break;
    case kAutomation:
      if (readInt(data, size, number)) setAutomationField(number);
      break;
    case kAutomationSysex:
      sysex_ = WstringFromRaw(data, size);
      SendTextToDsp(kMsgControllerSysex, sysex_);
      break;
    case kGrab:
      if (readByte(data, size, byte)) grab_ = byte != 0;
      NotifyFieldChanged(kGrab, 0);
      break;
    case kNormalized: {
      float value = 0.0f;
      if (data && size >= 4) {
        std::memcpy(&value, data, 4);
        // Voice and patch play no part in a normalised write. The base SetNormalized is empty, so
        // the class decides what the number does.
        SetNormalized(value);
      }
      break;
    }
    case kHostParameterIndex:
      if (readInt(data, size, number)) hostParameterIndex_ = number;
      NotifyFieldChanged(kHostParameterIndex, 0);
      break;
    default:
      break;
  }
  ReportChange(field, voice, patch, data, size);
}

ChangeStamp PatchParameter_base::changeStamp() {
  // While the twin's values are applied, even a missing number is passed on as it is; drawing a
  // fresh one would make an echoed value look like the latest change.
  if (incoming_ != kNoStamp || applyingDspValues_) return incoming_;
  return manager_ && manager_->Owner() ? manager_->Owner()->NextChangeStamp() : kNoStamp;
}

bool PatchParameter_base::takeStamp(std::int32_t voice, std::int32_t patch, ChangeStamp stamp,
                                    bool& newer) {
  newer = false;
  // Only voice 0 has numbers to compare. Anything else is let through, and StoreValue does the
  // range check.
  if (voice != 0 || patch < 0 || patch >= kPatches) return true;
  ChangeStamp& held = stamps_[static_cast<std::size_t>(patch)];
  if (!StampTakes(held, stamp)) return false;
  // With 7 held, an accepted 9 is newer and replaces it; 7 again, or a change without a number,
  // leaves 7 and is not newer.
  newer = stamp != kNoStamp && stamp != held;
  if (stamp != kNoStamp) held = stamp;
  return true;
}

ChangeStamp PatchParameter_base::StampOf(std::int32_t patch) const {
  patch = resolvePatch(patch);
  return patch >= 0 && patch < kPatches ? stamps_[static_cast<std::size_t>(patch)] : kNoStamp;
}

void PatchParameter_base::selectMenuEntry(std::int32_t entry) {
  // The entries follow kLearnMenu: Learn stores -2, UnLearn stores -1, the code for no assignment,
  // and Edit opens the dialog. Other numbers do nothing.
  if (entry == 1) setAutomationField(-2);
  if (entry == 2) setAutomationField(-1);
  if (entry == 3) platform::ShowDialog(std::make_shared<AssignControllerDialog>(*this));
}

void PatchParameter_base::setAutomationField(std::int32_t code) {
  // Shared by the menu and by writes of the automation field. SetAutomationCode, by contrast, only
  // stores the code.
  automation_ = code;
  SendIntToDsp(kMsgControllerId, code);
  NotifyFieldChanged(patch_field::kAutomation, 0);
}

void PatchParameter_base::ReportChange(std::int32_t field, std::int32_t voice, std::int32_t patch,
                                       const void* data, std::int32_t size) {
  // With program 3 selected, a write to patch 5 stays unreported, since clients show the current
  // patch; -1 always passes.
  if (!manager_ || (patch != -1 && patch != CurrentPatch())) return;
  manager_->OnParameterChanged(*this, field, voice, data, size);
}

FieldBytes PatchParameter_base::GetField(std::int32_t field, std::int32_t voice,
                                         std::int32_t patch) {
  using namespace patch_field;
  switch (field) {
    case kValue: {
      // No value at all gives nullopt, while an empty text or blob gives an empty vector; callers
      // can tell the two apart.
      if (!HasValue(voice, patch)) return std::nullopt;
      std::int32_t size = 0;
      const std::uint8_t* data = ValueData(voice, patch, size);
      if (!data) return std::vector<std::uint8_t>{};
      return std::vector<std::uint8_t>(data, data + size);
    }
    case kShortName:
      return FieldBytesOfText(name_);
    case kLongName:
      // A module titled "Osc" with a parameter "Pitch" gives "Osc/Pitch"; without an owner the
      // bare name is used.
      return FieldBytesOfText(owner_ ? owner_->GetTitle() + u"/" + name_ : name_);
    case kMenuItems:
      return IsVariableSize() ? std::vector<std::uint8_t>{} : FieldBytesOfText(kLearnMenu);
    case kMenuSelection:
      // The menu keeps no selection, so a read gives -1, which selectMenuEntry ignores if it is
      // written back.
      return FieldBytesOf<std::int32_t>(-1);
    case kIgnoreProgramChange:
      return FieldBytesOf<std::uint8_t>(ignoreProgramChange_ ? 1 : 0);
    case kPrivate:
      return FieldBytesOf<std::uint8_t>(private_ ? 1 : 0);
    case kAutomation:
      return FieldBytesOf(automation_);
    case kAutomationSysex:
      return FieldBytesOfText(sysex_);
    case kGrab:
      return FieldBytesOf<std::uint8_t>(grab_ ? 1 : 0);
    case kNormalized:
      return FieldBytesOf(GetNormalized(-1, 0));
    case kHostControlMarker:
      return FieldBytesOf<std::uint8_t>(0);
    case kHostParameterIndex:
      return FieldBytesOf(hostParameterIndex_);
    default:
      return std::nullopt;
  }
}

std::int32_t PatchParameter_base::GetFieldSize(std::int32_t field, std::int32_t voice,
                                               std::int32_t patch) {
  // Measures by reading the whole field, copy included; the fixed size table answers only for
  // fields not held.
  const FieldBytes bytes = GetField(field, voice, patch);
  return bytes ? static_cast<std::int32_t>(bytes->size()) : ParameterFieldSize(field);
}

std::int32_t PatchParameter_base::GetFieldDatatype(std::int32_t field) const {
  return ParameterFieldDatatype(field);
}

std::int32_t PatchParameter_base::GetIntField(std::int32_t field, std::int32_t voice,
                                              std::int32_t patch) {
  return IntFieldOf(*this, field, voice, patch);
}

void PatchParameter_base::NotifyFieldChanged(std::int32_t field, std::int32_t voice) {
  if (!manager_) return;
  const FieldBytes bytes = GetField(field, voice, -1);
  // The pointer leads into the local copy, so it is good only until OnParameterChanged returns. An
  // empty field and one not held both arrive as null and 0.
  const std::uint8_t* data = bytes && !bytes->empty() ? bytes->data() : nullptr;
  manager_->OnParameterChanged(*this, field, voice, data,
                               bytes ? static_cast<std::int32_t>(bytes->size()) : 0);
}

// ---- Values ----

void PatchParameter_base::OnProgramChange(std::int32_t) {
  // Each patch has its own stored value, so nothing is copied here; the announcements read the
  // current patch from the manager, which must already hold the new program.
  if (IsSinglePatch()) return;
  NotifyFieldChanged(patch_field::kValue, 0);
  NotifyFieldChanged(patch_field::kNormalized, 0);
}

void PatchParameter_base::CopyCurrentToPatches(std::int32_t first, std::int32_t last) {
  if (IsSinglePatch()) return;
  // A copy of the bytes, so the writes below cannot disturb their own source.
  const FieldBytes value = GetField(patch_field::kValue, 0, -1);
  if (!value) return;
  first = std::max(first, 0);
  // With 128 patches a range of -3..200 becomes 0..127; a first beyond last copies nothing.
  last = std::min(last, PatchCount() - 1);
  for (std::int32_t p = first; p <= last; ++p)
    SetField(patch_field::kValue, value->data(), static_cast<std::int32_t>(value->size()), 0, p);
}

}  // namespace quillon
