#pragma once
// The editor-side patch memory of a structure: the automatable parameters of its modules (owned,
// grouped by owner module in the order owners first got one, each owner's in insertion order), the current program, the MIDI channel and the program
// names (default "Patch " and the number right-aligned in width 3). It selects programs and tells
// the DSP side ("setp", "setc"), makes parameters for module pins and host controls, builds the
// structure's DSP patch manager, lists the host-visible parameters and reads and writes the
// patch-memory block (the plug-in's chunk and the payload of program and bank files).
//
// Persistent as "CPatchManager", schema 1 (the project record is read only).
// GUI thread only, except a host's chunk (LoadPatchMemory below).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/patchlink/IPatchManager.h"
#include "patches/IGuiHost.h"
#include "patches/PatchParameter_base.h"
#include "platform/archive/CObject.h"

namespace quillon {

class ContainerPatchOwner;
class DspPatchManager;
class HandleRegistry;
class IPatchOwner;
class IPatchPlugin;
class IPatchStructure;
class IPlugAutomation;
struct ParameterDescription;

// Patch-memory versions: the one written and the oldest ones still read.
inline constexpr std::int32_t kPatchMemoryVersion = 852174;
inline constexpr char16_t kOldPatchMemoryMessage[] =
    u"Parameters could not be loaded (old file version)";
// True for the versions a patch-memory block is read in: 852154, 852170 to 852174 and 852218.
bool IsReadPatchMemoryVersion(std::int32_t version);

class CPatchManager : public platform::CObject, public IPatchManager, public IGuiHost {
  QUILLON_DECLARE_DYNAMIC(CPatchManager)

 public:
  static constexpr std::int32_t kPrograms = 128;
  // Keyed by the owner's rank: owners in the order they first got a parameter (the order the
  // project stores and links them), so every instance of a project lists its parameters alike.
  using ParameterMap = std::multimap<std::uint64_t, std::unique_ptr<PatchParameter_base>>;

  CPatchManager();
  explicit CPatchManager(IPatchOwner* owner);
  // Every parameter leaves the document's handle registry, then is deleted.
  ~CPatchManager() override;

  void SetOwner(IPatchOwner* owner) { owner_ = owner; }
  IPatchOwner* Owner() const { return owner_; }
  // The structure document becomes the owner (see ContainerPatchOwner).
  void SetStructure(CContainer* structure) override;
  // The plug-in object's hooks, for the top structure's manager; null removes them.
  void SetPlugin(IPatchPlugin* plugin);
  platform::CObject& AsObject() override { return *this; }

  // ---- Programs ----
  // Ignores programs outside 0..program count - 1.
  // The editor's own choice (a panel, a program file), numbered here.
  void SetProgram(std::int32_t program) override;
  void TakeProgram(std::int32_t program, ChangeStamp stamp) override;
  void FollowDspProgram(std::int32_t program, ChangeStamp stamp) override;
  std::int32_t GetProgram() override { return program_; }
  // The number of the choice of the current program (kNoStamp: none numbered).
  ChangeStamp GetProgramStamp() const { return programStamp_; }
  // -1: the current program.
  std::u16string GetProgramName(std::int32_t program) override;
  // "=" and "," are removed; -1: the current program.
  void SetProgramName(const std::u16string& name, std::int32_t program) override;
  void SetMidiChannel(std::int32_t channel);
  std::int32_t GetMidiChannel() const { return midiChannel_; }
  // Every parameter copies the current program's value into programs from..to.
  void CopyCurrentToPrograms(std::int32_t from, std::int32_t to) override;

  // ---- Parameters ----
  PatchParameter_base* FindParameter(CDocOb* owner, std::int32_t parameterId) const;
  PatchParameter_base* FindParameterByName(CDocOb* owner, const std::u16string& name) const;
  // One of this manager's parameters with that handle, or null.
  PatchParameter_base* GetParameterByHandle(std::int32_t handle) const;
  // The parameters whose owner module, or a structure enclosing it, has the handle.
  std::vector<PatchParameter_base*> ParametersOfObject(std::int32_t handle) const;
  PatchParameter_base* GetOrCreateParameter(CDocOb* owner, const ParameterDescription& description);
  PatchParameter_base* GetHostControlParameter(std::int32_t id, bool create, CDocOb* module);
  PatchParameter_base* GetHostControlParameter(const std::u16string& name, bool create,
                                               CDocOb* module);
  // The same for document modules.
  PatchParameter_base* GetOrCreateParameter(CUG& owner,
                                            const ParameterDescription& description) override;
  PatchParameter_base* FindParameter(CUG& owner, std::int32_t parameterId) override;
  PatchParameter_base* GetHostControlParameter(std::int32_t id, bool create, CUG& module) override;
  void RemoveModuleParameters(CUG& owner, std::int32_t parameterId) override;
  // Binds an older-SDK GUI plug's value to its parameter (the plug's module and parameter id)
  // through this manager's plug automation, made on first need (PlugAutomation.h). A plug
  // without a parameter, a value or a datatype of a mapper (0, 1, 4, 6, 8) binds nothing.
  void ConnectPlugToAutomation(IPlug& plug) override;
  // Adopts the parameter; a handle another object holds is replaced.
  PatchParameter_base* AddParameter(std::unique_ptr<PatchParameter_base> parameter);
  // -1: every parameter of the owner.
  void RemoveModuleParameters(CDocOb* owner, std::int32_t parameterId);
  void RegisterHandles(HandleRegistry& registry, bool flag = false) override;
  IGuiHost* GuiHost() override { return this; }
  const ParameterMap& Parameters() const { return parameters_; }
  // Map order.
  std::vector<PatchParameter_base*> ParameterList() const;

  // ---- Engine and host ----
  // The DSP structure's own DSP patch manager, with a twin of every parameter that has one.
  void BuildDspPatchManager(ug_container& structure) override;
  // The same for a DSP structure seen only as IPatchStructure; the caller installs it.
  std::unique_ptr<DspPatchManager> BuildDspPatchManager(IPatchStructure* dspStructure);
  // The parameters the host sees (not private), in map order.
  void CollectHostParameters(std::vector<PatchParameter_base*>& list) const;
  // Every GUI client, then the owner (the plug-in object informs the host).
  void OnParameterChanged(PatchParameter_base& parameter, std::int32_t field, std::int32_t voice,
                          const void* data, std::int32_t size);
  void RegisterGuiClient(IGuiHostClient* client) override;
  void UnregisterGuiClient(IGuiHostClient* client) override;
  IGuiHostParameter* GetGuiParameter(std::int32_t handle) override {
    return GetParameterByHandle(handle);
  }
  std::vector<IGuiHostParameter*> GuiParametersOf(std::int32_t moduleHandle) override;

  // ---- Patch memory ----
  // Writes the block of version 852174: the current program (preset) or all 128 (bank).
  void SavePatchMemory(platform::CArchive& ar, bool preset) override;
  std::vector<std::uint8_t> SavePatchMemory(bool preset);
  // Reads a block of any version read; an unknown version changes nothing and answers false. A
  // damaged block raises the archive's exception and changes nothing (program and bank files).
  bool LoadPatchMemory(platform::CArchive& ar, bool preset) override;
  // Program and bank files and program choice for the owning structure (PatchFiles.h).
  bool RunMenuCommand(std::int32_t commandId) override;
  // A host's chunk: false, and nothing changed, for a damaged block or an unknown version.
  // Never throws.
  // On a thread other than the GUI thread call it only while no editor is open: the values
  // cannot reach a running engine from there, so they wait for SendPendingValuesToDsp.
  bool LoadPatchMemory(const std::uint8_t* data, std::size_t size, bool preset);
  // GUI thread, periodically: after a load that could not reach the running engine, every
  // value of voice 0 (and every automation code) goes to the DSP twins; nothing otherwise.
  void SendPendingValuesToDsp();
  bool HasPendingDspValues() const { return dspPending_; }

  // ---- Project record ----
  void Serialize(platform::CArchive& ar) override;

  // Sends a message to the structure's DSP side (nothing without an engine).
  void SendIntToDsp(std::int32_t id, std::int32_t value);

 private:
  enum class TellDsp { no, yes };
  // A choice older than the one held is dropped; an equal program takes the newer number and
  // moves nothing but the DSP side's (an older choice may be on its way there).
  void SelectProgram(std::int32_t program, TellDsp tell, ChangeStamp stamp);
  friend class PatchMemoryReader;
  PatchParameter_base* hostParameter(std::int32_t id) const;
  void notifyHostParameter(std::int32_t id);
  CDocOb* structureObject() const;
  CDocOb* hostControlOwner(std::int32_t id, CDocOb* module) const;
  void storeProgramName(std::int32_t program, const std::u16string& name);
  void buildDspTwins(DspPatchManager& dsp);
  // The owner's parameters; empty for an owner that has none.
  std::pair<ParameterMap::const_iterator, ParameterMap::const_iterator> ownerRange(
      const CDocOb* owner) const;
  std::pair<ParameterMap::iterator, ParameterMap::iterator> ownerRange(const CDocOb* owner);
  // Inserts under the owner's rank, giving a new owner the next one.
  PatchParameter_base* insert(std::unique_ptr<PatchParameter_base> parameter);

  IPatchOwner* owner_ = nullptr;
  std::unique_ptr<ContainerPatchOwner> containerOwner_;
  IPatchPlugin* plugin_ = nullptr;
  std::int32_t program_ = 0;
  ChangeStamp programStamp_ = kNoStamp;  // the number of program_'s choice
  std::int32_t midiChannel_ = -1;
  std::map<std::int32_t, std::u16string> names_;
  ParameterMap parameters_;
  std::unordered_map<const CDocOb*, std::uint64_t> ownerRanks_;
  std::uint64_t nextRank_ = 0;
  std::vector<IGuiHostClient*> clients_;
  bool dspPending_ = false;
  // Declared last: it goes first, leaving the clients while the parameters still stand.
  std::unique_ptr<IPlugAutomation> plugAutomation_;
};

// The patch layer's patch-manager factory (PatchManagerFactory), for the start-up wiring to
// install: a fresh manager, not yet linked to the structure. GUI thread only.
IPatchManager* NewPatchManager(CContainer& structure);

}  // namespace quillon
