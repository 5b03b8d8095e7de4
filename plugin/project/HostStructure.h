#pragma once
// What the plug-in object needs of the project it carries, as interfaces over the document: the
// user's top structure (programs, outer plugs, patch memory, published parameters) and the
// loaded tree that owns it. The document layer implements them over its structures; the loader
// that reads the tree from the project archive is installed once per process
// (SetProjectTreeReader). GUI thread unless noted.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/patch/ChangeStamp.h"
#include "platform/archive/CArchive.h"

namespace quillon {

class CContainer;
class IDocument;
class HostGraph;
class IPatchPlugin;

// One editor-side patch parameter as the host sees it.
class HostParameterSource {
 public:
  virtual ~HostParameterSource() = default;
  virtual std::u16string GetName() const = 0;
  virtual std::u16string ValueText() const = 0;
  // Normalised value of voice 0 in the current program.
  virtual float GetNormalized() const = 0;
  // Sets the value of the current program from a normalised one and tells the DSP side.
  virtual void SetNormalized(float value) = 0;
  // The value of one patch (PatchFor's answer), told to the DSP side or not (a value the engine's
  // parameter ring brings there).
  virtual void SetNormalizedIn(std::int32_t patch, float value, bool toDsp) = 0;
  // The same with the number of the change (ChangeStamp.h) that the value is.
  virtual void SetNormalizedNumbered(std::int32_t patch, float value, bool toDsp, ChangeStamp) {
    SetNormalizedIn(patch, value, toDsp);
  }
  // Normalised value of voice 0 in one patch, and the number of the change that made it.
  virtual float GetNormalizedIn(std::int32_t /*patch*/) const { return GetNormalized(); }
  virtual ChangeStamp StampOf(std::int32_t /*patch*/) const { return kNoStamp; }
  // Whether the source numbers its changes (StampOf), so that a newer value may replace its own.
  virtual bool NumbersChanges() const { return false; }
  // The Program host control: its value is the plug-in's program (NormalizedOfProgram).
  virtual bool IsProgram() const { return false; }
  // The patch that holds the parameter's value in `program` (-1: the current one).
  virtual std::int32_t PatchFor(std::int32_t) const { return 0; }
  virtual bool IsPersistent() const = 0;
  virtual bool IsPrivate() const = 0;
  virtual bool IsHostAutomatable() const = 0;
  virtual bool EchoesHostChanges() const = 0;
  // Set while values from the DSP twin that must not be reported to the host are applied.
  virtual bool NoAutomation() const = 0;
  // Stores the host index in the parameter without telling anyone.
  virtual void SetHostIndex(std::int32_t index) = 0;
  // The handle the parameter and its DSP twin share.
  virtual std::int32_t Handle() const = 0;
};

enum class PlugDirection : std::int32_t { input = 0, output = 1 };

class HostStructure {
 public:
  virtual ~HostStructure() = default;
  virtual std::u16string Title() const = 0;
  virtual bool HasPatchAutomatorInChain() const = 0;

  // The host's choice of `program`, numbered `stamp` when it was made (kNoStamp: the document
  // numbers it): the document takes it unless it holds a newer choice, and tells the DSP side.
  virtual void SetProgram(std::int32_t program, ChangeStamp stamp) = 0;
  // The document shows `program` as the current one where newer, without telling the DSP side,
  // which gets it by another road (the engine's parameter ring, or its own MIDI program change).
  virtual void FollowProgram(std::int32_t program, ChangeStamp stamp) {
    SetProgram(program, stamp);
  }
  virtual void SetProgramName(const std::u16string& name) = 0;
  virtual std::u16string GetProgramName(std::int32_t program) const = 0;
  // Copies the current program into programs first..last, named "(Copy n) <name>".
  virtual void CopyPatchNames(std::int32_t first, std::int32_t last) = 0;

  // Audio plugs that carry a wire (inside or outside).
  virtual std::int32_t CountAudioPlugs(PlugDirection direction) const = 0;
  // Name of the index-th audio plug of that direction, counting every plug, used or not.
  virtual std::optional<std::u16string> AudioPlugName(PlugDirection direction,
                                                      std::int32_t index) const = 0;
  virtual bool HasUsedMidiInput() const = 0;
  virtual bool HasUsedMidiOutput() const = 0;

  // The patch memory block of the bank or of the current program (preset).
  virtual std::vector<std::uint8_t> SavePatchMemory(bool preset) = 0;
  // False when the block was refused; the patch memory is then as it was.
  virtual bool LoadPatchMemory(std::span<const std::uint8_t> block, bool preset) = 0;

  // One source per non-private patch parameter, in the patch manager's map order.
  virtual std::vector<HostParameterSource*> CollectHostParameters() = 0;
  // Audio thread: the program of the DSP side's patch manager, the host's choice `stamp`.
  virtual void SetDspProgram(std::int32_t program, ChangeStamp stamp) = 0;
  // The handle of the structure whose patch memory holds the programs (the top structure or the
  // one that serves it); its DSP side reports program changes under it. -1 without one.
  virtual std::int32_t ProgramsHandle() const { return -1; }
  // The plug-in object's hooks for the structure's patch manager (null removes them).
  virtual void AttachPlugin(IPatchPlugin* plugin) = 0;
  // The structure whose panel the editor shows; null for a stand-in without one.
  virtual CContainer* PanelStructure() { return nullptr; }
};

// A loaded document tree: owns everything it holds.
class LoadedProject {
 public:
  virtual ~LoadedProject() = default;
  // The first enabled structure inside the root, or null.
  virtual HostStructure* TopStructure() = 0;
  // The DSP graph of the tree, or null when the tree cannot make one.
  virtual HostGraph* Graph() { return nullptr; }
};

// Reads the root and, from version 110001, the project's module types, then links, resolves,
// registers handles with `document` and connects parameters. Archive errors propagate. The
// reader adopts the root it keeps (CArchive::Adopt with no owner) and raises nothing once it has
// made the tree: the document then ends the load (CArchive::FinishLoad) and keeps the objects
// nobody adopted alive with the tree.
using ProjectTreeReader = std::unique_ptr<LoadedProject> (*)(platform::CArchive& ar,
                                                             std::int32_t version,
                                                             IDocument& document);

// Process-wide; set once at start-up, before any document is read.
void SetProjectTreeReader(ProjectTreeReader reader);
ProjectTreeReader GetProjectTreeReader();

}  // namespace quillon
