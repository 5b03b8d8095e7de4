/*
 * Runs a VST 2 plug-in from load to unload. Requests to it go through Dispatch with effect_, apart
 * from parameter values, which use the library's direct calls. Load records path and directory
 * before the entry call, takes effect_ from the library, then opens the plug-in and fills
 * programNames_; CloseAndUnload takes this down again while the plug-in can still answer. Calls
 * from the plug-in enter at AudioMasterEntry and are answered from fixed values or passed to the
 * owner. needsIdle_ and editorOpen_ link the two directions: they decide which idle calls reach
 * the plug-in and whether closing the editor stops the owner's idling.
 */
#include "hosting/vstplugin/VstPluginHost.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/midi/MidiStatus.h"
#include "hosting/vstplugin/VST_HostApp.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "platform/vst2/Opcodes.h"

namespace quillon {
namespace {

using namespace vst2;

// Room for what plug-ins write past the interface's limits.
constexpr std::size_t kTextBuffer = 1024;
constexpr std::size_t kParameterNameBytes = 20;
constexpr std::size_t kMaxRenameChars = 49;
constexpr std::size_t kMaxCanDoChars = 49;

std::u16string Widen(const std::string& text) { return platform::Utf8ToUtf16(text); }

std::u16string PathText(const std::filesystem::path& path) {
  return platform::Utf8ToUtf16(path.string());
}

}  // namespace

// Counts leading bytes until 20 are taken, a zero is met or the high bit is set, then copies just
// those. "Gain" followed by byte 0xB0 gives n = 4 and "Gain"; a 30-letter ASCII name gives its
// first 20. What remains is plain ASCII, so the cut can't split a UTF-8 sequence.
std::string CutParameterName(std::string_view raw) {
  std::size_t n = 0;
  while (n < raw.size() && n < kParameterNameBytes && raw[n] != 0 &&
         static_cast<unsigned char>(raw[n]) < midi::kStatusBit)
    ++n;
  return std::string(raw.substr(0, n));
}

// The common end of every failed load: the host is back in its unloaded state before the message
// box opens, so whatever runs while the box is up finds IsLoaded false. Returns true so that Load
// can hand the result straight on.
bool VstPluginHost::Refuse(const std::u16string& message) {
  path_.clear();
  effect_ = nullptr;
  library_.Free();
  platform::MessageBox(message, platform::MB_OK);
  return true;
}

bool VstPluginHost::Load(const std::u16string& path) {
  Unload();
  const std::filesystem::path file(platform::Utf16ToUtf8(path));
  // audioMasterGetDirectory may come from inside the entry call.
  path_ = path;
  // Needs path_ already set, since the folder is taken from it.
  WriteDirectory();
  switch (
      library_.Load(file, hosting::EntryName::automatic, &VstPluginHost::AudioMasterEntry, this)) {
    case hosting::LoadFailure::none:
      // Until this line effect_ is null, so host calls made inside the entry call meet a host that
      // is not loaded yet. OpenPlugin dispatches through effect_ and must come after it.
      effect_ = library_.Effect();
      OpenPlugin();
      return false;
    case hosting::LoadFailure::library:
      // The argument, with the library's error text in it, is built before Refuse runs and frees
      // the library.
      return Refuse(u"Can't load VST Plugin(" + Widen(library_.LibraryError()) + u"). (." + path +
                    u").");
    case hosting::LoadFailure::noEntry:
      return Refuse(u"Can't open VST Plugin. (Plugin Entrypoint call failed). (" + path + u").");
    case hosting::LoadFailure::tooManyChannels:
      return Refuse(u"Can't open VST Plugin. (more than 64 inputs or outputs). (" + path + u").");
    case hosting::LoadFailure::noEffect:
    case hosting::LoadFailure::notAnEffect:
      break;
  }
  return Refuse(u"Can't open VST Plugin. (not a vst plugin). (" + path + u").");
}

void VstPluginHost::OpenPlugin() {
  Dispatch(effOpen);
  // Read before caching, because caching may have to select each program in turn. With 16 such
  // programs the plug-in would be left on program 15; SetProgram puts the old one back.
  const std::int32_t current = GetProgram();
  CacheProgramNames();
  SetProgram(current);
}

void VstPluginHost::CloseAndUnload() {
  // Nothing is asked of the owner once the plug-in is gone: the owner may be going too.
  if (effect_) {
    // Idling stops first, then the editor closes, then effClose: each of the last two still needs
    // effect_. The pointer is cleared before the library is freed because the record belongs to
    // the plug-in.
    if (owner_) owner_->StopIdle();
    if (editorOpen_) CloseEditor();
    Dispatch(effClose);
    effect_ = nullptr;
  }
  library_.Free();
}

void VstPluginHost::Unload() {
  // The plain close keeps path_ and programNames_, so they can still be read after the plug-in is
  // gone; here they go too.
  CloseAndUnload();
  programNames_.clear();
  path_.clear();
}

std::intptr_t VstPluginHost::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                      void* ptr, float opt) {
  return hosting::Vst2Library::Dispatch(effect_, opcode, index, value, ptr, opt);
}

std::string VstPluginHost::ReadText(std::int32_t opcode, std::int32_t index, std::intptr_t value) {
  std::array<char, kTextBuffer> buffer{};
  Dispatch(opcode, index, value, buffer.data());
  // strnlen stops at the buffer's end, so a text that fills all 1024 bytes without a zero is still
  // read within bounds.
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::int32_t VstPluginHost::GetVstVersion() {
  return static_cast<std::int32_t>(Dispatch(effGetVstVersion));
}

std::u16string VstPluginHost::GetPluginName() {
  std::u16string name;
  if (GetVstVersion() > 1) name = Widen(ReadText(effGetEffectName));
  // Also reached when a version 2 plug-in answers an empty name. The stem drops only the last
  // extension: "Echo.v2.dll" gives "Echo.v2".
  if (name.empty()) name = PathText(std::filesystem::path(platform::Utf16ToUtf8(path_)).stem());
  return name;
}

bool VstPluginHost::CanDo(std::u16string_view text) {
  // A copy, because the dispatcher takes a writable, zero-ended pointer and a string view promises
  // neither.
  std::string asked = platform::Utf16ToUtf8(text.substr(0, kMaxCanDoChars));
  // Only 1 is a yes; 0 (don't know) and -1 (no) both come out as false.
  return Dispatch(effCanDo, 0, 0, asked.data()) == 1;
}

std::u16string VstPluginHost::GetParameterName(std::int32_t index) {
  return Widen(CutParameterName(ReadText(effGetParamName, index)));
}

std::u16string VstPluginHost::GetParameterDisplay(std::int32_t index) {
  return Widen(ReadText(effGetParamDisplay, index));
}

bool VstPluginHost::CanParameterBeAutomated(std::int32_t index) {
  return Dispatch(effCanBeAutomated, index) == 1;
}

float VstPluginHost::GetParameter(std::int32_t index) {
  // The index goes to the plug-in's own function, so it is held to 0 up to numParams - 1 here;
  // with 8 parameters, 7 is the last one passed on.
  if (!effect_ || index < 0 || index >= effect_->numParams) return 0.0f;
  return hosting::Vst2Library::GetParameter(effect_, index);
}

void VstPluginHost::SetParameter(std::int32_t index, float value) {
  if (!effect_ || index < 0 || index >= effect_->numParams) return;
  hosting::Vst2Library::SetParameter(effect_, index, value);
}

// The rate travels in the float argument, the block size and the on/off state in the integer
// value.
void VstPluginHost::SetSampleRate(float rate) { Dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
void VstPluginHost::SetBlockSize(std::int32_t size) { Dispatch(effSetBlockSize, 0, size); }
void VstPluginHost::MainsOn() { Dispatch(effMainsChanged, 0, 1); }
void VstPluginHost::MainsOff() { Dispatch(effMainsChanged, 0, 0); }

std::int32_t VstPluginHost::GetProgram() {
  return static_cast<std::int32_t>(Dispatch(effGetProgram));
}

void VstPluginHost::SetProgram(std::int32_t program) { Dispatch(effSetProgram, 0, program); }

std::u16string VstPluginHost::GetProgramName() { return Widen(ReadText(effGetProgramName)); }

void VstPluginHost::RenameProgram(const std::u16string& name) {
  if (!effect_) return;
  const std::int32_t current = GetProgram();
  // The plug-in's answer for the current program is not taken on trust as an index: one outside
  // the cache, or an empty cache, leaves the cache alone while the plug-in is still renamed.
  if (!programNames_.empty() && current >= 0 &&
      static_cast<std::size_t>(current) < programNames_.size())
    programNames_[static_cast<std::size_t>(current)] = name;
  std::string text = platform::Utf16ToUtf8(name.substr(0, kMaxRenameChars));
  // The opcode takes no index and renames the current program, the same one whose cached name was
  // just changed.
  Dispatch(effSetProgramName, 0, 0, text.data());
}

void VstPluginHost::CacheProgramNames() {
  const std::int32_t count = std::max(GetProgramCount(), 0);
  const std::int32_t version = GetVstVersion();
  // Sized before the loop so that each slot exists by index; a negative count was raised to 0 and
  // leaves the list empty.
  programNames_.assign(static_cast<std::size_t>(count), std::u16string());
  for (std::int32_t i = 0; i < count; ++i) {
    std::array<char, kTextBuffer> buffer{};
    // Version 2 plug-ins are asked by index, which leaves the current program alone. Version 1, or
    // any answer other than 1, takes the slower way of selecting the program and reading its name;
    // the caller then has to restore the selection, as OpenPlugin does.
    if (version <= 1 || Dispatch(effGetProgramNameIndexed, i, -1, buffer.data()) != 1) {
      SetProgram(i);
      // A declined indexed call may have written something, which must not show behind or instead
      // of the name.
      buffer.fill(0);
      Dispatch(effGetProgramName, 0, 0, buffer.data());
    }
    programNames_[static_cast<std::size_t>(i)] =
        Widen(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
  }
}

std::u16string VstPluginHost::GetCachedProgramName(std::int32_t program) const {
  if (program < 0 || static_cast<std::size_t>(program) >= programNames_.size()) return {};
  return programNames_[static_cast<std::size_t>(program)];
}

bool VstPluginHost::CopyProgram(std::int32_t destination) {
  return GetVstVersion() >= 2 && Dispatch(effCopyProgram, destination) != 0;
}

std::int32_t VstPluginHost::GetChunk(void** data, bool isProgram) {
  *data = nullptr;
  // The index tells the plug-in which chunk is meant: 1 for the current program, 0 for the whole
  // bank.
  const auto size = Dispatch(effGetChunk, isProgram ? 1 : 0, 0, data);
  // A null pointer, a size of zero or less, and a size that would not fit the 32-bit result all
  // count as no chunk.
  if (*data == nullptr || size <= 0 || size > INT32_MAX) return 0;
  return static_cast<std::int32_t>(size);
}

void VstPluginHost::SetChunk(const void* data, std::int32_t size, bool isProgram) {
  Dispatch(effSetChunk, isProgram ? 1 : 0, size, const_cast<void*>(data));
}

void VstPluginHost::OpenEditor(void* parentWindow) {
  if (!effect_) return;
  Dispatch(effEditOpen, 0, 0, parentWindow);
  // Open before the owner joins the idle list: joining asks it once whether it wants idle calls.
  editorOpen_ = true;
  if (owner_) owner_->StartIdle();
}

void VstPluginHost::CloseEditor() {
  if (!editorOpen_) return;
  // Cleared before effEditClose, so an EditorIdle arriving during that call sends nothing to a
  // closing editor.
  editorOpen_ = false;
  // A plug-in that asked for idle calls of its own keeps the owner idling after its window is
  // closed.
  if (owner_ && !needsIdle_) owner_->StopIdle();
  Dispatch(effEditClose);
}

EditorRect VstPluginHost::GetEditorRect() {
  EditorRect result;
  ERect* rect = nullptr;
  Dispatch(effEditGetRect, 0, 0, &rect);
  // Copied side by side because the rectangle is the plug-in's memory. If no pointer comes back,
  // the defaults stay: 20 by 20.
  if (rect) result = {rect->left, rect->top, rect->right, rect->bottom};
  return result;
}

void VstPluginHost::EditorIdle() {
  if (editorOpen_) Dispatch(effEditIdle);
}

void VstPluginHost::PluginIdle() {
  // The flag is tested first, so effIdle is sent only while a request stands; an answer of 1 keeps
  // it standing for the next round.
  if (needsIdle_ && Dispatch(effIdle) != 1) needsIdle_ = false;
}

void VstPluginHost::WriteDirectory() {
  directory_.fill(0);
  const std::filesystem::path folder =
      std::filesystem::path(platform::Utf16ToUtf8(path_)).parent_path();
  // Offers 299 of the 300 bytes, so the last one keeps the zero from the fill and the folder is
  // zero-ended even when cut.
  platform::Utf16ToUtf8(PathText(folder), directory_.data(), directory_.size() - 1);
}

std::intptr_t VstPluginHost::AudioMasterEntry(AEffect* effect, std::int32_t opcode,
                                              std::int32_t index, std::intptr_t value, void* ptr,
                                              float opt) {
  auto* host = static_cast<VstPluginHost*>(
      hosting::Vst2Library::HostOf(effect, &VstPluginHost::AudioMasterEntry));
  if (host) return host->AudioMasterCallback(opcode, index, value, ptr, opt);
  // With no host found for the record, the version is still answered, since plug-ins commonly ask
  // for it inside their entry call and give up on 0.
  return opcode == audioMasterVersion ? kHostedVstVersion : 0;
}

std::intptr_t VstPluginHost::AudioMasterCallback(std::int32_t opcode, std::int32_t index,
                                                 std::intptr_t value, void* ptr, float opt) {
  const auto writeText = [ptr](const char* text) {
    // The length plus 1 carries the closing zero along; a null pointer is skipped.
    if (ptr) std::memcpy(ptr, text, std::strlen(text) + 1);
    return 0;
  };
  // These answers need no owner. audioMasterNeedIdle records the request here and breaks out, so
  // that the second switch can also start the owner's idling.
  switch (opcode) {
    case audioMasterVersion:
      return kHostedVstVersion;
    case audioMasterWantMidi:
    case audioMasterGetParameterQuantization:
    case audioMasterGetVendorVersion:
    case audioMasterGetLanguage:
      return 1;
    case audioMasterTempoAt:
      return kHostedTempoAt;
    case audioMasterGetVendorString:
      return writeText("Brightmoor");
    case audioMasterGetProductString:
      return writeText("Quillon");
    case audioMasterGetDirectory:
      return reinterpret_cast<std::intptr_t>(directory_.data());
    case audioMasterNeedIdle:
      needsIdle_ = true;
      break;
    default:
      break;
  }
  // From here on the owner answers; a host made without one returns 0 for all that is left.
  if (!owner_) return 0;
  switch (opcode) {
    case audioMasterAutomate:
      owner_->OnAutomate(index, opt);
      return 0;
    case audioMasterIdle:
    case audioMasterNeedIdle:
      owner_->StartIdle();
      return 0;
    case audioMasterGetTime:
      // The value holds the plug-in's filter flags for the time fields it wants, and the answer is
      // a pointer passed as an integer.
      return reinterpret_cast<std::intptr_t>(
          owner_->GetHostTimeInfo(static_cast<std::int32_t>(value)));
    case audioMasterProcessEvents:
      owner_->OnPluginEvents(static_cast<const VstEvents*>(ptr));
      return 0;
    case audioMasterSetTime:
      owner_->SetHostTime(static_cast<VstTimeInfo*>(ptr));
      return 1;
    case audioMasterIOChanged:
      owner_->OnIoChanged();
      return 0;
    case audioMasterGetSampleRate:
      return owner_->GetHostSampleRate();
    case audioMasterGetBlockSize:
      return owner_->GetHostBlockSize();
    case audioMasterUpdateDisplay:
      owner_->OnUpdateDisplay();
      return 0;
    case audioMasterOpenFileSelector: {
      std::u16string chosen;
      owner_->ChooseFile(1, {}, chosen);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace quillon
