/*
 * Keeps a structure's parameters in one multimap keyed by owner rank and routes program choices,
 * value changes and lookups between the document, the DSP side, the GUI clients and the host.
 * Three public entry points lead into SelectProgram, which drops stale choices by stamp and then
 * tells the rest in a fixed order. Parameters come from the factories, get a handle from the
 * owner's registry and enter the map through AddParameter, which sets their manager. The owner,
 * given directly or wrapped around a structure, supplies the registry, the stamps and the engine
 * link. Without one the manager still works, but registers no handles.
 */
#include "patches/CPatchManager.h"

#include <algorithm>

#include "document/docob/CDocOb.h"
#include "document/modules/CUG.h"
#include "document/structure/CContainer.h"
#include "engine/container/ug_container.h"
#include "engine/patch/ContainerPatchStructure.h"
#include "engine/handles/HandleRegistry.h"
#include "engine/patch/DspPatchManager.h"
#include "engine/patch/dsp_patch_parameter_base.h"
#include "engine/queue/QueMessages.h"
#include "engine/text/NumberText.h"
#include "engine/voices/VoiceList.h"
#include "patches/ContainerPatchOwner.h"
#include "patches/DspLink.h"
#include "patches/files/ContainerPatchFiles.h"
#include "patches/IPatchOwner.h"
#include "patches/PatchParameter.h"
#include "patches/PatchParameterFactory.h"
#include "patches/PlugAutomation.h"
#include "registry/IPlug.h"
#include "engine/module/HostControls.h"
#include "engine/module/ParameterDescription.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CPatchManager, platform::CObject, 1)

IPatchManager* NewPatchManager(CContainer&) { return new CPatchManager; }

CPatchManager::CPatchManager() = default;

CPatchManager::CPatchManager(IPatchOwner* owner) : owner_(owner) {}

// Runs while the members still stand, so the registry can be reached through owner_ (which may
// point into containerOwner_) and no handle is left pointing to a deleted parameter.
CPatchManager::~CPatchManager() {
  if (!owner_) return;
  HandleRegistry& registry = owner_->GetHandleRegistry();
  for (auto& [key, parameter] : parameters_) registry.Unregister(parameter.get());
}

// Drops the old link first, since owner_ may point into containerOwner_. The plug-in hooks are
// kept in plugin_ and handed to the new owner, so SetPlugin and SetStructure may come in either
// order. Parameters already held stay in the map; their handles are not registered here but
// through RegisterHandles.
void CPatchManager::SetStructure(CContainer* structure) {
  containerOwner_.reset();
  owner_ = nullptr;
  if (!structure) return;
  containerOwner_ = std::make_unique<ContainerPatchOwner>(*structure);
  containerOwner_->SetPlugin(plugin_);
  owner_ = containerOwner_.get();
}

void CPatchManager::SetPlugin(IPatchPlugin* plugin) {
  plugin_ = plugin;
  if (containerOwner_) containerOwner_->SetPlugin(plugin);
}

// ---- Programs ----

void CPatchManager::SetProgram(std::int32_t program) {
  SelectProgram(program, TellDsp::yes, owner_ ? owner_->NextChangeStamp() : kNoStamp);
}

void CPatchManager::TakeProgram(std::int32_t program, ChangeStamp stamp) {
  SelectProgram(program, TellDsp::yes, stamp);
}

// Differs from TakeProgram only in not echoing the choice: neither the DSP side nor the plug-in is
// told, as the change came from there.
void CPatchManager::FollowDspProgram(std::int32_t program, ChangeStamp stamp) {
  SelectProgram(program, TellDsp::no, stamp);
}

void CPatchManager::SelectProgram(std::int32_t program, TellDsp tell, ChangeStamp stamp) {
  // A negative program (a GUI write, "pat2") would index outside every storage.
  const std::int32_t count = owner_ ? owner_->GetProgramCount() : kPrograms;
  // The owner's count is capped at the 128 storage slots: with a count of 16, program 16 is
  // refused; with a count of 200, program 128 is.
  if (program < 0 || program >= std::min(count, kPrograms)) return;
  // The stamp test comes before any state changes, so a refused choice leaves program, stamp and
  // DSP side as they were. An unstamped choice that passes keeps the held stamp.
  if (!StampTakes(programStamp_, stamp)) return;
  if (stamp != kNoStamp) programStamp_ = stamp;
  // An unstamped choice that tells the DSP side is never treated as the same, so choosing the
  // current program again that way makes every parameter go through OnProgramChange once more.
  const bool same = program == program_ && (stamp != kNoStamp || tell == TellDsp::no);
  // Set before anyone is told, so GetProgram() called from within the notifications below answers
  // the new program.
  program_ = program;
  if (tell == TellDsp::yes) {
    SendToDsp(owner_, [&](my_output_stream& out) {
      WriteProgramMessage(out, owner_->GetStructureHandle(), kMsgSetProgram, program, stamp);
    });
  }
  if (same) {
    // The plug-in still needs the newer stamp, though parameters and host display have nothing to
    // update.
    if (owner_ && tell == TellDsp::yes) owner_->SetPluginProgram(program, stamp);
    return;
  }
  if (owner_) owner_->OnPatchesChanged();
  for (auto& [key, parameter] : parameters_) parameter->OnProgramChange(program);
  if (!owner_) return;
  // A program the document follows is the plug-in's already: it chose it, or the DSP side's
  // change told it, perhaps before a later choice that a late report must not undo.
  if (tell == TellDsp::yes) owner_->SetPluginProgram(program, stamp);
  owner_->UpdateHostDisplay();
}

// A stored name wins even when it is empty; the default is built only for programs with no entry.
// Program 4 gives "5", padded to "  5", hence "Patch   5"; program 127 gives "Patch 128".
std::u16string CPatchManager::GetProgramName(std::int32_t program) {
  if (program == -1) program = program_;
  const auto found = names_.find(program);
  if (found != names_.end()) return found->second;
  std::u16string number = IntToString(program + 1);
  if (number.size() < 3) number.insert(0, 3 - number.size(), u' ');
  return u"Patch " + number;
}

// Stores the name as given, without filtering or notifying anyone; a program outside 0..127 is
// dropped.
void CPatchManager::storeProgramName(std::int32_t program, const std::u16string& name) {
  if (program >= 0 && program < kPrograms) names_[program] = name;
}

// "A=B,C" is stored as "ABC". The comparison uses the filtered text, so a name differing only in
// removed characters notifies nobody. A change to any program's name alters the names list, but
// only the current program's also alters the program name parameter and the host display.
void CPatchManager::SetProgramName(const std::u16string& name, std::int32_t program) {
  if (program == -1) program = program_;
  if (program < 0 || program >= kPrograms) return;
  // Names become entries of the program names list, where "=" and "," have a meaning.
  std::u16string clean;
  for (const char16_t c : name)
    if (c != u'=' && c != u',') clean += c;
  const auto found = names_.find(program);
  if (found != names_.end() && found->second == clean) return;
  names_[program] = clean;
  notifyHostParameter(kHcProgramNamesList);
  if (program != program_) return;
  notifyHostParameter(kHcProgramName);
  if (owner_) owner_->UpdateHostDisplay();
}

// The channel is kept here as well as sent, so buildDspTwins can give it to a DSP manager built
// later.
void CPatchManager::SetMidiChannel(std::int32_t channel) {
  midiChannel_ = channel;
  SendIntToDsp(kMsgSetChannel, channel);
}

void CPatchManager::CopyCurrentToPrograms(std::int32_t from, std::int32_t to) {
  for (auto& [key, parameter] : parameters_) parameter->CopyCurrentToPatches(from, to);
}

void CPatchManager::SendIntToDsp(std::int32_t id, std::int32_t value) {
  SendToDsp(owner_, [&](my_output_stream& out) {
    WriteIntMessage(out, owner_->GetStructureHandle(), id, value);
  });
}

// ---- Parameters ----

PatchParameter_base* CPatchManager::FindParameter(CDocOb* owner, std::int32_t parameterId) const {
  // Refused before the search, so a parameter whose own id is negative is never found this way.
  if (parameterId < 0) return nullptr;
  const auto [begin, end] = ownerRange(owner);
  for (auto it = begin; it != end; ++it)
    if (it->second->ParameterId() == parameterId) return it->second.get();
  return nullptr;
}

PatchParameter_base* CPatchManager::FindParameterByName(CDocOb* owner,
                                                        const std::u16string& name) const {
  const auto [begin, end] = ownerRange(owner);
  for (auto it = begin; it != end; ++it)
    if (it->second->Name() == name) return it->second.get();
  return nullptr;
}

PatchParameter_base* CPatchManager::GetParameterByHandle(std::int32_t handle) const {
  for (const auto& [key, parameter] : parameters_)
    if (parameter->GetHandle() == handle) return parameter.get();
  return nullptr;
}

// Climbs from each parameter's owner through its parents, so a structure's handle also collects
// the parameters of modules nested inside it. The climb stops at the first match, which keeps each
// parameter in the list once.
std::vector<PatchParameter_base*> CPatchManager::ParametersOfObject(std::int32_t handle) const {
  std::vector<PatchParameter_base*> found;
  for (const auto& [key, parameter] : parameters_) {
    for (CDocOb* object = parameter->Owner(); object; object = object->GetParent()) {
      if (object->GetHandle() != handle) continue;
      found.push_back(parameter.get());
      break;
    }
  }
  return found;
}

std::vector<IGuiHostParameter*> CPatchManager::GuiParametersOf(std::int32_t moduleHandle) {
  const std::vector<PatchParameter_base*> found = ParametersOfObject(moduleHandle);
  return {found.begin(), found.end()};
}

std::vector<PatchParameter_base*> CPatchManager::ParameterList() const {
  std::vector<PatchParameter_base*> list;
  list.reserve(parameters_.size());
  for (const auto& [key, parameter] : parameters_) list.push_back(parameter.get());
  return list;
}

// Serves both a new pin and one whose parameter already exists. The polyphonic flags, immediate
// sending and metadata are applied in both cases, so a changed description reaches an existing
// parameter. The program-change flag, storage and handle are set only on a new one, leaving an
// existing parameter's values and handle alone.
PatchParameter_base* CPatchManager::GetOrCreateParameter(CDocOb* owner,
                                                         const ParameterDescription& description) {
  PatchParameter_base* parameter = FindParameter(owner, description.id);
  std::unique_ptr<PatchParameter_base> made;
  if (!parameter) {
    made = MakePatchParameter(description, owner);
    if (!made) return nullptr;
    parameter = made.get();
  }
  parameter->SetPolyphonic(description.flags.Has(ParameterFlag::polyphonic));
  parameter->SetPolyphonicGate(description.flags.Has(ParameterFlag::polyphonicGate));
  parameter->SetSendImmediately(owner_ && owner_->IsOlderSdkModule(owner));
  if (!description.metadata.empty()) ApplyDescriptionMetadata(*parameter, description.metadata);
  // Only a parameter made in this call is held by "made"; a found one already belongs to the map
  // and must not be added again.
  if (!made) return parameter;
  made->SetIgnoreProgramChange(description.flags.Has(ParameterFlag::ignoreProgramChange));
  made->AllocateStorage(true, -1);
  if (owner_) {
    HandleRegistry& registry = owner_->GetHandleRegistry();
    made->SetHandle(registry.NewHandle(HandleRegistry::Pick::random));
    // Registered before AddParameter, whose check then finds the handle held by this same
    // parameter and keeps it.
    registry.Register(made.get());
  }
  return AddParameter(std::move(made));
}

bool CPatchManager::RunMenuCommand(std::int32_t commandId) {
  auto* structure = dynamic_cast<CContainer*>(structureObject());
  // Also the way out without an owner, since structureObject() is null then.
  if (!structure) return false;
  return RunPatchMenuCommand(std::make_shared<ContainerPatchFiles>(*structure), commandId);
}

CDocOb* CPatchManager::structureObject() const {
  return owner_ ? owner_->GetStructureObject() : nullptr;
}

// Container-setting controls belong to the module that asks, so each module can have its own; the
// others belong to the structure and are shared by all its modules.
CDocOb* CPatchManager::hostControlOwner(std::int32_t id, CDocOb* module) const {
  return IsContainerSettingHostControl(id) ? module : structureObject();
}

PatchParameter_base* CPatchManager::GetHostControlParameter(std::int32_t id, bool create,
                                                            CDocOb* module) {
  CDocOb* owner = hostControlOwner(id, module);
  const auto [begin, end] = ownerRange(owner);
  for (auto it = begin; it != end; ++it)
    if (it->second->HostControl() == id) return it->second.get();
  if (!create) return nullptr;
  std::unique_ptr<PatchParameter_base> made = MakeHostControlParameter(id);
  if (!made) return nullptr;
  // The owner must be set before AddParameter, because insert() files the parameter under the rank
  // of its owner at that moment.
  made->SetOwner(owner);
  if (owner_) {
    HandleRegistry& registry = owner_->GetHandleRegistry();
    made->SetHandle(registry.NewHandle(HandleRegistry::Pick::lowestFree));
    registry.Register(made.get());
  }
  return AddParameter(std::move(made));
}

PatchParameter_base* CPatchManager::GetHostControlParameter(const std::u16string& name, bool create,
                                                            CDocOb* module) {
  const std::int32_t id = LookupHostControl(name);
  // An unknown name yields a negative id and creates nothing, even with create set.
  return id < 0 ? nullptr : GetHostControlParameter(id, create, module);
}

PatchParameter_base* CPatchManager::GetOrCreateParameter(CUG& owner,
                                                         const ParameterDescription& description) {
  return GetOrCreateParameter(static_cast<CDocOb*>(&owner), description);
}

PatchParameter_base* CPatchManager::FindParameter(CUG& owner, std::int32_t parameterId) {
  return FindParameter(static_cast<CDocOb*>(&owner), parameterId);
}

PatchParameter_base* CPatchManager::GetHostControlParameter(std::int32_t id, bool create,
                                                            CUG& module) {
  return GetHostControlParameter(id, create, static_cast<CDocOb*>(&module));
}

void CPatchManager::RemoveModuleParameters(CUG& owner, std::int32_t parameterId) {
  RemoveModuleParameters(static_cast<CDocOb*>(&owner), parameterId);
}

void CPatchManager::ConnectPlugToAutomation(IPlug& plug) {
  CUG* module = plug.GetOwner();
  PatchParameter_base* parameter = module ? FindParameter(*module, plug.GetParameterId()) : nullptr;
  auto* value = static_cast<generic_feature*>(plug.GetGuiVariable());
  if (!parameter || !value) return;
  // Made on the first plug that can bind. While no maker is installed the member stays empty, so a
  // later call tries again.
  if (!plugAutomation_) {
    const PlugAutomationMaker make = InstalledPlugAutomation();
    if (!make) return;
    plugAutomation_ = make(*this);
  }
  plugAutomation_->Connect(*value, plug.GetDatatype(), parameter->GetHandle(),
                           plug.GetParameterField());
}

// Takes ownership and returns the pointer that stays valid until the parameter is removed. Only a
// replaced handle is registered here; a parameter arriving with a free handle is registered by the
// caller or by RegisterHandles.
PatchParameter_base* CPatchManager::AddParameter(std::unique_ptr<PatchParameter_base> parameter) {
  parameter->SetManager(this);
  if (owner_) {
    HandleRegistry& registry = owner_->GetHandleRegistry();
    if (registry.IsHandleTakenByOther(parameter.get())) {
      parameter->SetHandle(registry.NewHandle(HandleRegistry::Pick::random));
      registry.Register(parameter.get());
    }
  }
  return insert(std::move(parameter));
}

// A known owner keeps its rank, and the multimap puts equal keys in insertion order. If owners A
// and B hold ranks 0 and 1, a new parameter of A lands after A's others and before B's.
PatchParameter_base* CPatchManager::insert(std::unique_ptr<PatchParameter_base> parameter) {
  const auto [rank, added] = ownerRanks_.try_emplace(parameter->Owner(), nextRank_);
  if (added) ++nextRank_;
  return parameters_.emplace(rank->second, std::move(parameter))->second.get();
}

std::pair<CPatchManager::ParameterMap::const_iterator, CPatchManager::ParameterMap::const_iterator>
CPatchManager::ownerRange(const CDocOb* owner) const {
  // The pointer serves only as a lookup key and is not dereferenced. An owner without a rank gets
  // an empty range, so callers can loop without a check.
  const auto rank = ownerRanks_.find(owner);
  if (rank == ownerRanks_.end()) return {parameters_.end(), parameters_.end()};
  return parameters_.equal_range(rank->second);
}

std::pair<CPatchManager::ParameterMap::iterator, CPatchManager::ParameterMap::iterator>
CPatchManager::ownerRange(const CDocOb* owner) {
  const auto rank = ownerRanks_.find(owner);
  if (rank == ownerRanks_.end()) return {parameters_.end(), parameters_.end()};
  return parameters_.equal_range(rank->second);
}

void CPatchManager::RemoveModuleParameters(CDocOb* owner, std::int32_t parameterId) {
  const auto [begin, end] = ownerRange(owner);
  for (auto it = begin; it != end;) {
    if (parameterId != -1 && it->second->ParameterId() != parameterId) {
      ++it;
      continue;
    }
    // Must precede the erase, which deletes the parameter the registry still refers to.
    if (owner_) owner_->GetHandleRegistry().Unregister(it->second.get());
    // Erasing from a multimap invalidates only the erased iterator, so "end" stays usable and the
    // returned iterator continues the loop.
    it = parameters_.erase(it);
  }
  // A later object at the same address is another owner, ranked when it gets a parameter.
  const auto [first, last] = ownerRange(owner);
  // The range is looked up again because "begin" may have been erased. nextRank_ never goes back,
  // so an owner that is emptied and later gets a parameter is listed after the existing owners.
  if (first == last) ownerRanks_.erase(owner);
}

void CPatchManager::RegisterHandles(HandleRegistry& registry, bool) {
  for (auto& [key, parameter] : parameters_) registry.Register(parameter.get());
}

// Searches all owners and answers the first match in map order.
PatchParameter_base* CPatchManager::hostParameter(std::int32_t id) const {
  for (const auto& [key, parameter] : parameters_)
    if (parameter->HostControl() == id) return parameter.get();
  return nullptr;
}

void CPatchManager::notifyHostParameter(std::int32_t id) {
  if (PatchParameter_base* parameter = hostParameter(id))
    parameter->NotifyFieldChanged(patch_field::kValue, 0);
}

// ---- Engine and host ----

std::unique_ptr<DspPatchManager> CPatchManager::BuildDspPatchManager(
    IPatchStructure* dspStructure) {
  auto dsp = std::make_unique<DspPatchManager>(dspStructure);
  buildDspTwins(*dsp);
  return dsp;
}

void CPatchManager::BuildDspPatchManager(ug_container& structure) {
  buildDspTwins(AttachDspPatchManager(structure));
}

// Brings a fresh DSP manager to the editor's state. The program goes over with its stamp, so both
// sides hold the same number for the same choice; the channel and allocation mode follow before
// any twin is made.
void CPatchManager::buildDspTwins(DspPatchManager& dsp) {
  dsp.SetProgramNumbered(program_, programStamp_);
  dsp.SetMidiChannel(midiChannel_);
  PatchParameter_base* mode = hostParameter(kHcVoiceAllocationMode);
  // A structure without an allocation mode parameter falls back to the default mode.
  dsp.SetVoiceAllocationMode(mode ? mode->GetIntField(0, 0, -1) : kDefaultAllocationMode);
  for (auto& [key, parameter] : parameters_) {
    if (!parameter->HasDspTwin()) continue;
    // A null answer leaves the parameter without a twin, and the loop goes on with the rest.
    if (dsp_patch_parameter_base* twin = dsp.CreateParameter(parameter->DspClassId()))
      parameter->AttachDspTwin(*twin);
  }
}

// Appends without clearing, so one list can gather from several managers.
void CPatchManager::CollectHostParameters(std::vector<PatchParameter_base*>& list) const {
  for (const auto& [key, parameter] : parameters_)
    if (!parameter->IsPrivate()) list.push_back(parameter.get());
}

void CPatchManager::OnParameterChanged(PatchParameter_base& parameter, std::int32_t field,
                                       std::int32_t voice, const void* data, std::int32_t size) {
  // A client may unregister itself while it is told.
  const std::vector<IGuiHostClient*> clients = clients_;
  // Working on the copy also means that a client registered during this round first hears of the
  // next change.
  for (IGuiHostClient* client : clients)
    client->OnParameterFieldChanged(parameter.GetHandle(), field, voice, data, size);
  if (owner_) owner_->OnParameterChanged(parameter, field);
}

// A second registration is ignored, so a client is told once per change and a single unregister
// removes it.
void CPatchManager::RegisterGuiClient(IGuiHostClient* client) {
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
    clients_.push_back(client);
}

void CPatchManager::UnregisterGuiClient(IGuiHostClient* client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

}  // namespace quillon
