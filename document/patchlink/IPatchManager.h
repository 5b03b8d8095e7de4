#pragma once
// What the document needs of a structure's editor-side patch memory, and how it gets one. The
// patch manager (patches/) implements IPatchManager and its parameters IPatchParameter; it
// has its factory installed by the start-up wiring (InstallPatchManagerFactory) and registers its
// persistent class under the archive name "CPatchManager". The document never names the class:
// a structure reads its patch manager by that archive name and makes a missing one through the
// factory. Without a factory no patch manager is made, and structures keep their settings'
// defaults.
//
// The structure owns its patch manager (deleted through this interface). GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/patch/ChangeStamp.h"

namespace quillon {

namespace platform {
class CArchive;
class CObject;
}  // namespace platform

class CContainer;
class CUG;
class HandleRegistry;
class IGuiHost;
class IGuiHostParameter;
class IPlug;
class ug_container;
struct ParameterDescription;

// The archive name of the patch manager's persistent class.
inline constexpr char kPatchManagerClassName[] = "CPatchManager";

// One editor-side patch parameter as document objects use it.
class IPatchParameter {
 public:
  virtual ~IPatchParameter() = default;
  // The handle that also names the parameter's DSP twin.
  virtual std::int32_t GetHandle() const = 0;
  // The value (field 0) of voice 0 in the current program, read as an integer.
  virtual std::int32_t GetIntValue() = 0;
  // The enum list (field 7) of voice 0 in the current program takes the text; the parameter is
  // then told that its fields changed.
  virtual void SetEnumList(const std::u16string& list) = 0;
  // The value of voice 0 in the current program as text.
  virtual std::u16string GetValueText() { return {}; }
  // A text parameter's value of voice 0 in the current program takes the text (sent on to the
  // DSP side and announced as any value change); false, changing nothing, for other datatypes.
  virtual bool SetValueText(const std::u16string& /*text*/) { return false; }
  // The same parameter as GUI objects reach it: numbered fields (patches/IGuiHost.h); null for
  // one that has none.
  virtual IGuiHostParameter* GuiParameter() { return nullptr; }
};

class IPatchManager {
 public:
  virtual ~IPatchManager() = default;

  // The persistent part (run-time class "CPatchManager"), as the archive made it.
  virtual platform::CObject& AsObject() = 0;
  // The structure that owns the manager; set when the tree is linked.
  virtual void SetStructure(CContainer* structure) = 0;

  // ---- Parameters ----
  // The owner's parameter for the description's id, made (with a fresh handle, registered)
  // when it does not exist yet; null for datatypes that have no parameter.
  virtual IPatchParameter* GetOrCreateParameter(CUG& owner,
                                                const ParameterDescription& description) = 0;
  // The owner's parameter of that id; null for a negative id or none.
  virtual IPatchParameter* FindParameter(CUG& owner, std::int32_t parameterId) = 0;
  // The parameter of a host control: owned by `owner` for the structure-setting controls (14, 21
  // to 24), else by the manager's structure. Made when `create` is set and the control has one;
  // otherwise null when none exists.
  virtual IPatchParameter* GetHostControlParameter(std::int32_t hostControl, bool create,
                                                   CUG& owner) = 0;
  // Binds a GUI-side parameter output of a module to the parameter behind it.
  virtual void ConnectPlugToAutomation(IPlug& plug) = 0;
  // Removes and deletes the owner's parameters (all for -1), unregistering their handles.
  virtual void RemoveModuleParameters(CUG& owner, std::int32_t parameterId) = 0;
  // Enters every parameter's handle in the registry.
  virtual void RegisterHandles(HandleRegistry& registry, bool flag) = 0;
  // The same manager as GUI objects reach it: parameters by handle, and notices of their field
  // changes (patches/IGuiHost.h); null for one that offers none.
  virtual IGuiHost* GuiHost() { return nullptr; }

  // ---- Engine ----
  // Gives the DSP structure its DspPatchManager with the twins of every parameter.
  virtual void BuildDspPatchManager(ug_container& structure) = 0;

  // ---- Programs and patch memory ----
  virtual std::int32_t GetProgram() = 0;
  virtual void SetProgram(std::int32_t program) = 0;
  // A program chosen elsewhere as change `stamp` (the host's): taken and sent to the DSP side
  // unless the editor side holds a newer choice.
  virtual void TakeProgram(std::int32_t program, ChangeStamp stamp) = 0;
  // The DSP side has already changed to the program ("pat2"), or the plug-in holds it as its
  // newest choice: the editor side follows where newer, without sending it back.
  virtual void FollowDspProgram(std::int32_t program, ChangeStamp stamp) = 0;
  // Program -1 is the current one.
  virtual std::u16string GetProgramName(std::int32_t program) = 0;
  virtual void SetProgramName(const std::u16string& name, std::int32_t program) = 0;
  // The current program's values into programs first to last.
  virtual void CopyCurrentToPrograms(std::int32_t first, std::int32_t last) = 0;
  // The patch-memory block (the plug-in's chunk): one program (preset) or all of them. Loading
  // raises the archive's exception on damaged bytes, leaving the patch memory as it was, and
  // answers false, changing nothing, for a block of a version it does not read.
  virtual void SavePatchMemory(platform::CArchive& ar, bool preset) = 0;
  virtual bool LoadPatchMemory(platform::CArchive& ar, bool preset) = 0;
  // A program-menu command of the structure (program and bank files, program choice); false
  // when it is none.
  virtual bool RunMenuCommand(std::int32_t /*commandId*/) { return false; }
};

// Makes the patch manager of a structure (not yet linked to it); installed by the patch layer.
using PatchManagerFactory = IPatchManager* (*)(CContainer& structure);

// Makes `factory` the one in use and answers the one before; null removes it. Installed by the
// start-up wiring (WireServices), before any project is read.
PatchManagerFactory InstallPatchManagerFactory(PatchManagerFactory factory);
// A new patch manager for the structure; null when no factory is installed.
std::unique_ptr<IPatchManager> MakePatchManager(CContainer& structure);

// One patch-manager reference from a loading archive: null for the null reference; raises the
// archive's bad-class exception when the object read is not a patch manager.
IPatchManager* ReadPatchManagerReference(platform::CArchive& ar);

}  // namespace quillon
