/*
 * Loads a VST plug-in for a module, restores its programs from the project, and passes changes
 * between the plug-in, its GUI watchers and the DSP module. Serialize runs LoadPlugin first and
 * ReadState second, since the stored state is checked against the plug-in that loaded. parameters_
 * is rebuilt at each load, and its indexes serve as handles for watchers, controller codes and
 * automation calls. The plug-in has one selected program, so code that works on another selects
 * it, does the work and selects the old one again. After a change, TellWatchers reads the new
 * bytes back from the parameter. Calls from the plug-in go through link_ or are gated by
 * OnGuiThread.
 */
#include "hosting/vstplugin/Ctl_VST_Plugin.h"

#include <algorithm>
#include <filesystem>

#include "document/docob/IDocument.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/module/PinDatatype.h"
#include "engine/queue/QueMessages.h"
#include "engine/text/Paths.h"
#include "hosting/vstplugin/Plug_decorator_vst.h"
#include "hosting/vstplugin/VstPluginPanel.h"
#include "panel/views/PanelWindow.h"
#include "panel/visual/CVisualOb.h"
#include "hosting/vstplugin/ug_vst_plugin.h"
#include "engine/module/ModuleDescription.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/files/Files.h"
#include "platform/files/ModulePath.h"
#include "platform/files/ReplaceFile.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "patches/PatchParameter_base.h"
#include "platform/text/TextCodec.h"
#include "registry/IPlug.h"
#include "registry/ModuleFactory.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_VST_Plugin, CUG, 1)

namespace {

constexpr char16_t kNotCompatible[] = u"This file not compatible\n";
// Far beyond any bank a plug-in writes; a larger file is not read into memory.
constexpr std::int64_t kMaxFileSize = std::int64_t{256} << 20;

// The module registry's folder wins when one is set; an empty path there means the platform's own
// data folder.
std::filesystem::path LibraryFolder() {
  const std::filesystem::path& set = ModuleFactory::Instance().LibraryFolder();
  return set.empty() ? platform::OwnDataFolder() : set;
}

// Gives nothing when the file does not open, reports a negative size, exceeds kMaxFileSize or
// yields fewer bytes than its size, so a caller never works on a partly read file.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::u16string& path) {
  platform::File file;
  if (!file.Open(platform::NativePath(path), platform::FileMode::read)) return std::nullopt;
  const std::int64_t size = file.Size();
  if (size < 0 || size > kMaxFileSize) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (file.Read(bytes.data(), size) != size) return std::nullopt;
  return bytes;
}

// Reads a count that is about to size a buffer or drive a loop. minBytesEach is the least space
// one element takes in the archive, so CheckCount can refuse a count before memory is allocated
// for it.
std::int32_t ReadCount(platform::CArchive& ar, std::size_t minBytesEach, const char* what) {
  std::int32_t count = 0;
  ar >> count;
  // The sign is tested before the cast below: -1 as an unsigned 64-bit number would be
  // 18446744073709551615.
  if (count < 0)
    ar.Fail(platform::CArchiveException::genericException,
            std::string("a VST Plugin module has a negative ") + what);
  ar.CheckCount(static_cast<std::uint64_t>(count), minBytesEach);
  return count;
}

}  // namespace

// The fixed head of the plug-in's state, in the order ReadState takes it from the archive;
// changing the order of the reads breaks existing projects.
struct Ctl_VST_Plugin::StoredState {
  std::int32_t chunkFlag = 0;
  std::int32_t parameterCount = 0;
  std::int32_t programCount = 0;
  std::int32_t currentProgram = 0;
};

// Remembers the constructing thread as the fallback for OnGuiThread. The sample rate and tempo set
// here are what GetHostTimeInfo hands out while the link has no time of its own.
Ctl_VST_Plugin::Ctl_VST_Plugin() : guiThread_(std::this_thread::get_id()) {
  timeInfo_.sampleRate = 44100.0;
  timeInfo_.tempo = 120.0;
  for (std::int32_t k = 0; k < vst_handle::kHostParameterCount; ++k)
    hostParameters_.emplace_back(*this, vst_handle::kFirstHostParameter + k);
}

Ctl_VST_Plugin::~Ctl_VST_Plugin() {
  // Panels showing the plug-in's editor go while the library is still loaded (they close it).
  DetachAll(Notifier::kDestroyed);
  // The plug-in goes before the parameters and the plugs that ask it for names.
  host_.Unload();
}

// A missing plug counts as no, and so does a default other than exactly "1".
bool Ctl_VST_Plugin::ControlsOnPanel() {
  IPlug* onPanel = FindPlugByName(u"Controls On Panel");
  return onPanel && onPanel->GetDefault() == u"1";
}

void Ctl_VST_Plugin::ShowInView(CVisualOb* view) {
  if (!view || !host_.IsLoaded()) return;
  // The "Controls On Panel" test applies to the panel view alone; other view types get the
  // plug-in's panel whenever a plug-in is loaded.
  if (view->GetViewType() == kPanelView && !ControlsOnPanel()) return;
  CVisualOb* panel = BuildVstPluginPanel(*this);
  // Attached as an observer, so the DetachAll in the destructor reaches this panel before the
  // library is unloaded.
  Attach(panel);
  view->AddChild(panel);
}

void Ctl_VST_Plugin::AddToView(CVisualOb* view, GuiPinMap& pins) {
  if (view && view->GetViewType() == kPanelView && !ControlsOnPanel()) return;
  CUG::AddToView(view, pins);
}

void Ctl_VST_Plugin::BuildPanelVisual(CVisualOb* view, GuiPinMap& pins) {
  // A null view also takes the base class path. ShowInView tests "Controls On Panel" itself, so
  // the test is not repeated here.
  if (!view || view->GetViewType() != kPanelView) return CUG::BuildPanelVisual(view, pins);
  ShowInView(view);
}

bool Ctl_VST_Plugin::OnGuiThread() {
  // Hosts load plug-ins on one thread and drive their editors from another: the document knows.
  if (IDocument* document = GetDocument())
    if (const std::optional<bool> may = document->CallerMayTouch()) return *may;
  // Reached when there is no document or it gives no answer; then only the thread that constructed
  // this object passes.
  return std::this_thread::get_id() == guiThread_;
}

void Ctl_VST_Plugin::ShowLoadError(const std::u16string& why) {
  platform::MessageBox(u"Can't load VST Plugin(" + why + u"). (." + fileName_ + u").",
                       platform::MB_OK);
}

// Replaces the loaded plug-in. The old one is unloaded and its parameters dropped before the
// search, so after a failure the module has no plug-in and an empty parameter table rather than a
// mix of old and new.
bool Ctl_VST_Plugin::LoadPlugin(const std::u16string& fileName) {
  StopIdle();
  host_.Unload();
  parameters_.clear();
  // Set before the search because ShowLoadError prints fileName_; once a file is found, the name
  // is replaced by the one found.
  fileName_ = fileName;
  const std::u16string found = ModuleFactory::Instance().FindModuleFile(fileName);
  if (found.empty()) {
    ShowLoadError(u"the project carries no plug-in file of that name");
    return false;
  }
  fileName_ = found;
  // Only the name's last component, inside the data folder: never a path the project spells out.
  const std::filesystem::path path = LibraryFolder() / platform::NativePath(found);
  // A true result from Load is the failure case here.
  if (host_.Load(platform::Utf8ToUtf16(path.string()))) return false;
  // Overwrites the id read from the project with the plug-in's own. After a failed load this line
  // is not reached, and the stored id stays.
  uniqueId_ = host_.GetUniqueId();
  const std::int32_t count = host_.GetAutomatableParameterCount();
  // A negative count is raised to 0, as the cast to size_t would otherwise ask for an enormous
  // table. GetGuiParameter hands out addresses into this vector, so they hold only until the next
  // LoadPlugin clears it.
  parameters_.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t j = 0; j < count; ++j) parameters_.emplace_back(this, j);
  return true;
}

// The result of LoadPlugin is not needed here: ReadState has to walk over the stored state whether
// or not a plug-in loaded, or whatever follows in the archive would be read from the wrong place.
void Ctl_VST_Plugin::Serialize(platform::CArchive& ar) {
  CUG::Serialize(ar);
  ArchiveReadWstring(ar, fileName_);
  ar >> uniqueId_;
  LoadPlugin(fileName_);
  ReadState(ar);
}

// Reads the whole state in any case and applies only the parts that fit. Each value is taken from
// the archive first and the decision to use it comes after, which keeps the read position right
// for a missing or changed plug-in.
void Ctl_VST_Plugin::ReadState(platform::CArchive& ar) {
  StoredState s;
  ar >> s.chunkFlag;
  // The least size is 0 here because with a chunk no parameter values are stored, so the count
  // alone says nothing about the bytes to come. The check before the program loop covers the other
  // form: 128 programs of 10 parameters need at least 128 * (1 + 4 * 10) = 5248 bytes.
  s.parameterCount = ReadCount(ar, 0, "parameter count");
  s.programCount = ReadCount(ar, 1, "program count");
  ar >> s.currentProgram;
  const bool loaded = host_.IsLoaded();
  // A plug-in that reports no programs is treated as having one, so it matches a stored program
  // count of 1.
  const bool applies = loaded && std::max(host_.GetProgramCount(), 1) == s.programCount &&
                       host_.ProgramsAreChunks() == (s.chunkFlag != 0) &&
                       static_cast<std::int32_t>(parameters_.size()) == s.parameterCount;
  if (s.chunkFlag != 0) {
    const std::int32_t size = ReadCount(ar, 1, "chunk size");
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(size));
    ar.ReadBytes(chunk.data(), chunk.size());
    // The last argument is the program flag; false marks the chunk as the whole bank.
    if (applies) host_.SetChunk(chunk.data(), size, false);
  }
  // Every program holds a name (its length prefix at least) and, without a chunk, its values.
  ar.CheckCount(static_cast<std::uint64_t>(s.programCount),
                1 + (s.chunkFlag != 0 ? 0 : 4 * static_cast<std::size_t>(s.parameterCount)));
  for (std::int32_t i = 0; i < s.programCount; ++i) {
    const std::u16string name = ArchiveReadWstring(ar);
    // Names need only a loaded plug-in and a program of that index, not a full match of the state.
    // The program is selected before its values are read below, so that SetParameter writes into
    // program i. A plug-in reporting 0 programs skips the selection, and the values go to whatever
    // it has current.
    if (loaded && i < host_.GetProgramCount()) {
      host_.SetProgram(i);
      host_.RenameProgram(name);
    }
    // With a chunk the values were part of it, and the record holds only names in this loop.
    if (s.chunkFlag != 0) continue;
    for (std::int32_t j = 0; j < s.parameterCount; ++j) {
      float value = 0.0f;
      ar >> value;
      if (applies) host_.SetParameter(j, value);
    }
  }
  const std::int32_t n = ReadCount(ar, 4, "controller list");
  std::vector<std::int32_t> codes(static_cast<std::size_t>(n));
  for (std::int32_t& code : codes) ar >> code;
  // The list is tested by its own length, apart from the other state: controller codes are still
  // applied when the program count or chunk flag does not match. A list of another length is read
  // and dropped.
  if (static_cast<std::size_t>(n) == parameters_.size()) ApplyControllerCodes(codes);
  if (LoadingFileVersion() >= kFirstVersionWithRect) panelRect_ = ReadRect(ar);
  // The loop above leaves the last program selected, so the stored one is selected at the end.
  if (loaded) host_.SetProgram(s.currentProgram);
}

void Ctl_VST_Plugin::ApplyControllerCodes(std::span<const std::int32_t> codes) {
  for (std::size_t j = 0; j < codes.size() && j < parameters_.size(); ++j)
    parameters_[j].SetControllerCode(codes[j]);
  PublishControllers();
}

// Builds the complete map anew from the parameters in index order, so a caller must have set its
// codes before calling this.
void Ctl_VST_Plugin::PublishControllers() {
  std::vector<std::int32_t> codes;
  for (const parameter_vst& p : parameters_) codes.push_back(p.ControllerCode());
  controllers_.Publish(BuildControllerMap(codes));
}

// The order matters: the parameter takes the code, then the new map is published, and only then is
// the module notified, so the map is in place when the notice arrives. An index outside the table
// changes nothing.
void Ctl_VST_Plugin::SetControllerCode(std::int32_t parameter, std::int32_t code) {
  if (parameter < 0 || static_cast<std::size_t>(parameter) >= parameters_.size()) return;
  parameters_[static_cast<std::size_t>(parameter)].SetControllerCode(code);
  PublishControllers();
  SendNotiMessage(ug_vst_plugin::kNotifyControllerMap, 0);
  SetModified();
  TellWatchers(parameter, patch_field::kAutomation);
}

std::u16string Ctl_VST_Plugin::ProgramNamesList() const {
  std::u16string list;
  for (const std::u16string& name : host_.CachedProgramNames()) {
    if (!list.empty()) list += u',';
    list += name;
  }
  return list;
}

void Ctl_VST_Plugin::RunPatchCommand(std::int32_t command) {
  // Command 1 becomes kLoadBank itself and each further number the next menu id, up to
  // kSaveProgram; this relies on those ids being consecutive. Other numbers, 0 included, do
  // nothing.
  if (command >= 1 && command <= patch_menu::kSaveProgram - patch_menu::kLoadBank + 1)
    OnMenuCommand(kPanelView, patch_menu::kLoadBank + command - 1, -1, -1);
}

// ---- IGuiHost ----

void Ctl_VST_Plugin::RegisterGuiClient(IGuiHostClient* client) {
  // A client that registers twice is kept once, so it hears each change once and a single
  // UnregisterGuiClient removes it.
  if (client && std::find(watchers_.begin(), watchers_.end(), client) == watchers_.end())
    watchers_.push_back(client);
}

void Ctl_VST_Plugin::UnregisterGuiClient(IGuiHostClient* client) {
  const auto it = std::find(watchers_.begin(), watchers_.end(), client);
  if (it != watchers_.end()) watchers_.erase(it);
}

IGuiHostParameter* Ctl_VST_Plugin::GetGuiParameter(std::int32_t handle) {
  if (handle >= 0 && static_cast<std::size_t>(handle) < parameters_.size())
    return &parameters_[static_cast<std::size_t>(handle)];
  // Handles past the plug-in's parameters are measured from kFirstHostParameter: with the base at
  // 10000, handle 10002 gives k = 2, the third program parameter. Handles in the gap between the
  // two ranges give null.
  const std::int32_t k = handle - vst_handle::kFirstHostParameter;
  if (k >= 0 && k < vst_handle::kHostParameterCount)
    return &hostParameters_[static_cast<std::size_t>(k)];
  return nullptr;
}

// The module handle is ignored because this host serves one module. The pointers lead into the two
// member vectors and share their lifetime.
std::vector<IGuiHostParameter*> Ctl_VST_Plugin::GuiParametersOf(std::int32_t) {
  std::vector<IGuiHostParameter*> list;
  list.reserve(parameters_.size() + hostParameters_.size());
  for (parameter_vst& p : parameters_) list.push_back(&p);
  for (VstHostParameter& p : hostParameters_) list.push_back(&p);
  return list;
}

void Ctl_VST_Plugin::TellWatchers(std::int32_t handle, std::int32_t field) {
  IGuiHostParameter* parameter = GetGuiParameter(handle);
  if (!parameter || watchers_.empty()) return;
  // The field is read once and the same bytes go to each watcher. Having no watchers ends the call
  // before this read, and a field without bytes is not announced.
  const FieldBytes bytes = parameter->GetField(field, 0, -1);
  if (!bytes) return;
  // A watcher may leave while it is told (a panel closing on a change).
  const std::vector<IGuiHostClient*> watchers = watchers_;
  // The loop runs over the copy, so a registration or removal during a callback cannot upset it.
  // The search in the live list then skips a client that has left, whose pointer may no longer be
  // valid.
  for (IGuiHostClient* watcher : watchers)
    if (std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end())
      watcher->OnParameterFieldChanged(handle, field, 0, bytes->data(),
                                       static_cast<std::int32_t>(bytes->size()));
}

void Ctl_VST_Plugin::TellParameterValue(std::int32_t parameter) {
  TellWatchers(parameter, patch_field::kNormalized);
  TellWatchers(parameter, patch_field::kValue);
}

void Ctl_VST_Plugin::Refresh() {
  if (!host_.IsLoaded()) return;
  TellWatchers(vst_handle::kProgram, patch_field::kValue);
  TellWatchers(vst_handle::kProgramName, patch_field::kValue);
  TellWatchers(vst_handle::kProgramNamesList, patch_field::kValue);
  for (std::size_t j = 0; j < parameters_.size(); ++j)
    TellParameterValue(static_cast<std::int32_t>(j));
}

// A learnt code that arrives after the parameter was given another controller is dropped, since
// its code is then no longer kVstLearnCode. The -1 start values fail the range test below.
void Ctl_VST_Plugin::OnQueMessage(std::int32_t id, my_input_stream& stream) {
  if (id != kMsgLearnt) return CUG::OnQueMessage(id, stream);
  std::int32_t parameter = -1;
  std::int32_t code = -1;
  stream >> parameter >> code;
  // Only a parameter still waiting takes what the module learnt.
  if (parameter >= 0 && static_cast<std::size_t>(parameter) < parameters_.size() &&
      parameters_[static_cast<std::size_t>(parameter)].ControllerCode() == kVstLearnCode)
    SetControllerCode(parameter, code);
}

// Without a loaded plug-in the audio plugs are left as they are, so a project opened while the
// plug-in is missing does not lose wires here.
void Ctl_VST_Plugin::ConnectParameters(bool connect) {
  CUG::ConnectParameters(connect);
  if (!host_.IsLoaded()) return;
  MatchAudioPlugs(kDirIn, host_.GetInputCount());
  MatchAudioPlugs(kDirOut, host_.GetOutputCount());
  if (host_.NeedsIdle()) StartIdle();
}

// The module gets one audio plug per plug-in input (output): missing ones are added, extra ones
// removed with their wires.
void Ctl_VST_Plugin::MatchAudioPlugs(std::int32_t direction, std::int32_t count) {
  // The matching plugs are gathered first because RemovePlug and AddPlugAndNotify alter the
  // module's plugs, which must not happen while Plugs() is being walked.
  std::vector<IPlug*> audio;
  for (IPlug* plug : Plugs())
    if (plug->GetDatatype() == kDtAudio && plug->GetDirection() == direction) audio.push_back(plug);
  // Extra plugs go from the end, so the first ones keep their wires: with 4 plugs and a count of
  // 2, audio[3] and then audio[2] are removed.
  for (std::size_t k = audio.size(); k > static_cast<std::size_t>(count); --k)
    RemovePlug(audio[k - 1]);
  Module_Info* type = GetModuleType();
  IPlugDescriptionDecorator* pin =
      type ? type->FindPlug(direction == kDirIn ? ug_vst_plugin::kSignalIn
                                                : ug_vst_plugin::kSignalOut)
           : nullptr;
  // Starts at the number of plugs already there, so this loop does nothing after a removal.
  // Without a module type or a matching pin description, no plugs are added.
  for (std::size_t k = audio.size(); pin && k < static_cast<std::size_t>(count); ++k) {
    IPlug* plug = CreatePlug(pin);
    plug->InsertDecorator(new Plug_decorator_vst);
    AddPlugAndNotify(plug);
  }
}

bool Ctl_VST_Plugin::IsDisabled() { return !host_.IsLoaded() || CUG::IsDisabled(); }

// Hands over the shared link rather than this object, so the DSP module holds no pointer to the
// document.
void Ctl_VST_Plugin::Describe(ModuleDescription& description) { description.link = link_; }

void Ctl_VST_Plugin::OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                                   std::int32_t y) {
  if (!host_.IsLoaded()) return CUG::OnMenuCommand(viewType, commandId, x, y);
  if (commandId == kPanelEditCommand) {
    // The module's panel in a window of its own; the panel leaves when the module goes.
    std::unique_ptr<CVisualOb> panel(BuildVstPluginPanel(*this));
    // Attached while this function still holds the pointer; the next line moves ownership to the
    // window.
    Attach(panel.get());
    ShowPanelWindow(GetTitle(), std::move(panel));
    return;
  }
  // This range test relies on the four patch commands lying together between kLoadBank and
  // kSaveProgram.
  if (commandId < patch_menu::kLoadBank || commandId > patch_menu::kSaveProgram)
    return CUG::OnMenuCommand(viewType, commandId, x, y);
  const bool program =
      commandId == patch_menu::kLoadProgram || commandId == patch_menu::kSaveProgram;
  const bool save = commandId == patch_menu::kSaveBank || commandId == patch_menu::kSaveProgram;
  const std::u16string extension = program ? u"fxp" : u"fxb";
  platform::BrowseForFile({!save, extension, {}}, [this, program, save, extension](auto chosen) {
    // No choice or an empty one means the user cancelled, and nothing is loaded or saved.
    if (!chosen || chosen->empty()) return;
    const std::u16string path = ResolveFilename(*chosen, extension);
    if (save)
      SaveProgramFile(program, path);
    else
      LoadProgramFile(program, path);
  });
}

platform::RECT Ctl_VST_Plugin::GetRect(std::int32_t viewKind) {
  return viewKind == kPanelView ? panelRect_ : CUG::GetRect(viewKind);
}

void Ctl_VST_Plugin::SetRect(std::int32_t viewKind, const platform::RECT& rect) {
  if (viewKind != kPanelView) return CUG::SetRect(viewKind, rect);
  // Setting the rectangle it already has sends no notice, so an observer that writes the same
  // value back does not start a loop.
  if (rect == panelRect_) return;
  panelRect_ = rect;
  Notify(docob_code::kRect, kPanelView);
}

bool Ctl_VST_Plugin::OnIdle() {
  host_.EditorIdle();
  host_.PluginIdle();
  // Asked after both idle calls, so an editor or idle request that ended during them is already
  // taken into account.
  return host_.IsEditorOpen() || host_.NeedsIdle();
}

// The id is split from the top byte down: 0x41424344 gives "ABCD".
std::u16string Ctl_VST_Plugin::InfoText() {
  const auto id = static_cast<std::uint32_t>(host_.GetUniqueId());
  std::u16string fourcc;
  for (int shift = 24; shift >= 0; shift -= 8)
    fourcc += static_cast<char16_t>((id >> shift) & 0xFF);
  return u"VST Plugin '" + host_.GetPluginName() + u"'.\nID: " + fourcc;
}

// ---- Programs ----

void Ctl_VST_Plugin::SelectProgram(std::int32_t program) {
  host_.SetProgram(program);
  SetModified();
  Notify(docob_code::kProgramList, program);
  // Parameter values and the program name belong to the selected program, so watchers are told all
  // of them again after the switch.
  Refresh();
}

void Ctl_VST_Plugin::RenameCurrentProgram(const std::u16string& name) {
  // An unchanged name stops here, so a watcher that writes back the name it was just told causes
  // no further round of notices.
  if (name == host_.GetProgramName()) return;
  host_.RenameProgram(name);
  Notify(docob_code::kProgramList, host_.GetProgram());
  TellWatchers(vst_handle::kProgramName, patch_field::kValue);
  TellWatchers(vst_handle::kProgramNamesList, patch_field::kValue);
}

// Reads the selected program only; to get another program's values, select it first, as
// SaveProgramFile does.
std::vector<float> Ctl_VST_Plugin::CurrentValues() {
  std::vector<float> values(parameters_.size());
  for (std::size_t j = 0; j < values.size(); ++j)
    values[j] = host_.GetParameter(static_cast<std::int32_t>(j));
  return values;
}

// Each target is first offered to the plug-in's own copy function; when that declines, the kept
// chunk or values are written into it. If the range includes the source program, that one is
// renamed as a copy too.
void Ctl_VST_Plugin::CopyProgram(std::int32_t first, std::int32_t last) {
  if (!host_.IsLoaded()) return;
  const std::int32_t current = host_.GetProgram();
  // Taken before the loop, so each copy is named after the source and not after the previous copy.
  const std::u16string name = host_.GetCachedProgramName(current);
  // The source is kept in memory (its chunk, or its values), never in a file of its own.
  std::vector<std::uint8_t> chunk;
  std::vector<float> values;
  if (host_.ProgramsAreChunks()) {
    chunk = SavePatchMemory(true);
  } else {
    values = CurrentValues();
  }
  std::int32_t k = 0;
  for (std::int32_t d = first; d <= last; ++d) {
    const bool copied = host_.CopyProgram(d);
    host_.SetProgram(d);
    // When the plug-in did not switch to d, going on would overwrite and rename whichever program
    // is still selected. The number k advances only for programs reached: copying "Lead" to 3, 4
    // and 5 with 4 refused names them "(Copy 1) Lead" and "(Copy 2) Lead".
    if (host_.GetProgram() != d) continue;
    if (!copied && !chunk.empty())
      host_.SetChunk(chunk.data(), static_cast<std::int32_t>(chunk.size()), true);
    if (!copied && chunk.empty())
      for (std::size_t j = 0; j < values.size(); ++j)
        host_.SetParameter(static_cast<std::int32_t>(j), values[j]);
    host_.RenameProgram(u"(Copy " + platform::Utf8ToUtf16(std::to_string(++k)) + u") " + name);
  }
  host_.SetProgram(current);
  Notify(docob_code::kProgramList, current);
  Refresh();
}

// The bytes are copied out because data points to memory that the plug-in side provides and this
// code neither allocates nor frees. A size of zero or less gives an empty vector.
std::vector<std::uint8_t> Ctl_VST_Plugin::SavePatchMemory(bool program) {
  void* data = nullptr;
  const std::int32_t size = host_.GetChunk(&data, program);
  if (size <= 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

bool Ctl_VST_Plugin::LoadPatchMemory(std::span<const std::uint8_t> chunk, bool program) {
  if (!host_.IsLoaded()) return false;
  host_.SetChunk(chunk.data(), static_cast<std::int32_t>(chunk.size()), program);
  return true;
}

std::u16string Ctl_VST_Plugin::ResolveFilename(const std::u16string& name,
                                               const std::u16string& extension) {
  IDocument* document = GetDocument();
  // Without a document the name is used exactly as given.
  return document ? document->ResolveFilename(name, extension) : name;
}

bool Ctl_VST_Plugin::LoadProgramFile(bool program, const std::u16string& path) {
  if (!host_.IsLoaded()) return false;
  // The plug-in decides which reader is used, not the file's content. The chunk route works
  // through this object's IPatchFileOwner methods.
  if (host_.ProgramsAreChunks()) return LoadPatchFile(*this, program, path);
  const auto bytes = ReadFile(path);
  if (!bytes) {
    platform::MessageBox(std::u16string(kCouldNotOpenFile) + path, platform::MB_ICONWARNING);
    return false;
  }
  return LoadParamFile(program, *bytes);
}

// The whole file is parsed before the first program is touched, so a file rejected here leaves the
// plug-in as it was.
bool Ctl_VST_Plugin::LoadParamFile(bool program, std::span<const std::uint8_t> bytes) {
  const vstfile::ParamFileRead file = vstfile::ReadParamFile(bytes, program, host_.GetUniqueId());
  if (file.error != vstfile::ParamFileError::none) {
    platform::MessageBox(file.error == vstfile::ParamFileError::cutShort
                             ? std::u16string(kCouldNotOpenFile) + u"the file is cut short"
                             : std::u16string(kNotCompatible),
                         platform::MB_OK);
    return false;
  }
  const std::int32_t current = host_.GetProgram();
  const std::int32_t first = program ? current : 0;
  // Takes the smaller of what the file holds and what the plug-in has: a bank of 128 programs
  // loaded into a plug-in with 16 fills those 16. A single program goes into the selected slot.
  const auto count = std::min<std::int32_t>(static_cast<std::int32_t>(file.programs.size()),
                                            program ? 1 : host_.GetProgramCount());
  for (std::int32_t i = 0; i < count; ++i) {
    const vstfile::ProgramValues& p = file.programs[static_cast<std::size_t>(i)];
    host_.SetProgram(first + i);
    host_.RenameProgram(platform::Cp1252ToUtf16(p.name));
    // Values beyond the plug-in's parameters are ignored, and parameters beyond the file's values
    // keep what they had.
    const std::size_t n = std::min(p.values.size(), parameters_.size());
    for (std::size_t j = 0; j < n; ++j)
      host_.SetParameter(static_cast<std::int32_t>(j), p.values[j]);
  }
  host_.SetProgram(current);
  Notify(docob_code::kProgramList, current);
  Refresh();
  return true;
}

bool Ctl_VST_Plugin::SaveProgramFile(bool program, const std::u16string& path) {
  if (!host_.IsLoaded()) return false;
  if (host_.ProgramsAreChunks()) return SavePatchFile(*this, program, path);
  const std::int32_t current = host_.GetProgram();
  std::vector<vstfile::ProgramValues> programs;
  const std::int32_t first = program ? current : 0;
  const std::int32_t last = program ? current : host_.GetProgramCount() - 1;
  for (std::int32_t i = first; i <= last; ++i) {
    // The name and the values can be read only from the selected program, so a bank save steps
    // through them in turn. No observer is notified, as the original selection is restored before
    // the file is written.
    host_.SetProgram(i);
    programs.push_back({platform::Utf16ToUtf8(host_.GetProgramName()), CurrentValues()});
  }
  host_.SetProgram(current);
  const auto result = platform::ReplaceFile(
      platform::NativePath(path),
      vstfile::WriteParamFile(program, host_.GetUniqueId(), host_.GetVersion(), programs), 0644);
  if (!result) {
    platform::MessageBox(kCouldNotOpenFile + platform::Utf8ToUtf16(result.error),
                         platform::MB_ICONWARNING);
    return false;
  }
  return true;
}

// ---- VST_HostApp ----

void Ctl_VST_Plugin::StartIdle() {
  // A request from another thread is ignored here; ConnectParameters starts the idle calls later
  // if the plug-in still asks for them.
  if (OnGuiThread()) RequestIdle();
}

void Ctl_VST_Plugin::StopIdle() {
  if (OnGuiThread()) CancelIdle();
}

void Ctl_VST_Plugin::OnPluginEvents(const vst2::VstEvents* events) {
  link_->SendPluginMidi(events);
}

std::intptr_t Ctl_VST_Plugin::SetHostTime(vst2::VstTimeInfo* info) {
  return link_->SetHostTime(info);
}

const vst2::VstTimeInfo* Ctl_VST_Plugin::GetHostTimeInfo(std::int32_t filter) {
  const vst2::VstTimeInfo* info = link_->TimeInfo(filter);
  // Falls back to timeInfo_ so the plug-in gets a usable pointer even before the link has a time
  // to give.
  return info ? info : &timeInfo_;
}

std::int32_t Ctl_VST_Plugin::GetHostSampleRate() {
  const float rate = link_->SampleRate();
  // A rate of zero or less means none is known yet, and 44100 matches the rate the constructor
  // puts in timeInfo_. Any fraction of a real rate is cut off.
  return rate > 0.0f ? static_cast<std::int32_t>(rate) : 44100;
}

// The block size the module gave the plug-in while it runs, so both answers agree.
std::int32_t Ctl_VST_Plugin::GetHostBlockSize() {
  const std::int32_t block = link_->BlockSize();
  return block > 0 ? block : kDefaultBlockSize;
}

std::int32_t Ctl_VST_Plugin::ChooseFile(std::int32_t, const std::u16string& initial,
                                        std::u16string& chosen) {
  // A file dialog cannot be shown from another thread, so the plug-in gets the same 0 as for a
  // cancelled choice, and chosen is left untouched.
  if (!OnGuiThread()) return 0;
  const auto picked = platform::BrowseForFile({true, {}, initial});
  if (!picked || picked->empty()) return 0;
  chosen = ResolveFilename(*picked, GetFileExtension(*picked));
  return 1;
}

// The value passed in is not used: TellParameterValue reads the fields from the parameter itself.
void Ctl_VST_Plugin::OnAutomate(std::int32_t index, float) {
  // From the audio thread the watchers hear of it with the module's next refresh.
  if (!OnGuiThread() || index < 0 || static_cast<std::size_t>(index) >= parameters_.size()) return;
  TellParameterValue(index);
}

void Ctl_VST_Plugin::OnUpdateDisplay() {
  if (!OnGuiThread() || !host_.IsLoaded()) return;
  // ProgramNamesList joins the cached names, so the cache is renewed before Refresh announces the
  // list.
  host_.CacheProgramNames();
  Refresh();
}

}  // namespace quillon
