/*
 * Puts the host-side interfaces over a loaded document tree. ReadContainerProject loads the tree
 * and gives it to a ContainerProjectTree, which picks the top structure and builds the structure
 * view and the graph on it. Calls on the view go to the CContainer, to its patch manager or, for
 * SetDspProgram, to its DSP object. Without a patch manager, program changes do nothing and
 * queries give an empty or -1 answer.
 */
#include "plugin/project/ContainerProject.h"

#include "document/loader/ProjectTree.h"
#include "document/patchlink/IPatchManager.h"
#include "engine/container/ug_container.h"
#include "engine/module/PinDatatype.h"
#include "patches/CPatchManager.h"
#include "patches/IPatchOwner.h"
#include "plugin/project/ContainerGraph.h"
#include "plugin/project/PatchParameterSource.h"
#include "registry/IPlug.h"

namespace quillon {
namespace {

class ContainerStructure final : public HostStructure {
 public:
  explicit ContainerStructure(CContainer& top) : top_(top) {}

  std::u16string Title() const override { return top_.GetTitle(); }
  CContainer* PanelStructure() override { return &top_; }
  bool HasPatchAutomatorInChain() const override { return top_.HasPatchAutomatorInChain(); }

  void SetProgram(std::int32_t program, ChangeStamp stamp) override {
    if (IPatchManager* patches = Patches()) patches->TakeProgram(program, stamp);
  }
  void FollowProgram(std::int32_t program, ChangeStamp stamp) override {
    if (IPatchManager* patches = Patches()) patches->FollowDspProgram(program, stamp);
  }
  void SetProgramName(const std::u16string& name) override { top_.SetProgramName(name); }
  std::u16string GetProgramName(std::int32_t program) const override {
    IPatchManager* patches = Patches();
    return patches != nullptr ? patches->GetProgramName(program) : std::u16string();
  }
  void CopyPatchNames(std::int32_t first, std::int32_t last) override {
    top_.CopyPatchNames(first, last);
  }

  std::int32_t CountAudioPlugs(PlugDirection direction) const override {
    // The enumerator's number is passed on as it is, so PlugDirection must keep the values that
    // CContainer uses for directions.
    return top_.CountAudioPlugs(static_cast<std::int32_t>(direction));
  }
  // The index-th audio plug that CountAudioPlugs counts (spares are not host channels).
  std::optional<std::u16string> AudioPlugName(PlugDirection direction,
                                              std::int32_t index) const override {
    const auto d = static_cast<std::int32_t>(direction);
    // Here n steps over every audio plug while index falls only on plugs that are not spares. With
    // plugs A, spare, B and index 1, A lowers index to 0, the spare leaves it alone and B is
    // returned. An index past the end, or a negative one, gives nullopt.
    for (std::int32_t n = 0; IPlug* plug = top_.FindPlugByDirectionAndType(d, kDtAudio, n); ++n) {
      if (!plug->IsSpare() && index-- == 0) return plug->GetName();
    }
    return std::nullopt;
  }
  bool HasUsedMidiInput() const override { return top_.FindMidiInputPlug() != nullptr; }
  bool HasUsedMidiOutput() const override { return top_.FindMidiOutputPlug() != nullptr; }

  std::vector<std::uint8_t> SavePatchMemory(bool preset) override {
    return Patches() != nullptr ? top_.SavePatchMemory(preset) : std::vector<std::uint8_t>();
  }
  bool LoadPatchMemory(std::span<const std::uint8_t> block, bool preset) override {
    return top_.LoadPatchMemory(block.data(), block.size(), preset);
  }

  std::vector<HostParameterSource*> CollectHostParameters() override {
    std::vector<PatchParameter_base*> parameters;
    if (auto* patches = dynamic_cast<CPatchManager*>(Patches()))
      patches->CollectHostParameters(parameters);
    std::vector<HostParameterSource*> list;
    for (PatchParameter_base* parameter : parameters) {
      // Each call makes new adapters and keeps the old ones, so pointers handed out earlier stay
      // valid as long as this structure. Growing the vector moves only the owning pointers, not
      // the adapters.
      sources_.push_back(std::make_unique<PatchParameterSource>(*parameter));
      list.push_back(sources_.back().get());
    }
    return list;
  }

  std::int32_t ProgramsHandle() const override {
    auto* patches = dynamic_cast<CPatchManager*>(Patches());
    IPatchOwner* owner = patches != nullptr ? patches->Owner() : nullptr;
    return owner != nullptr ? owner->GetStructureHandle() : -1;
  }

  void AttachPlugin(IPatchPlugin* plugin) override {
    if (auto* patches = dynamic_cast<CPatchManager*>(Patches())) patches->SetPlugin(plugin);
  }

  void SetDspProgram(std::int32_t program, ChangeStamp stamp) override {
    // Goes straight to the DSP twin's patch manager and leaves the document's own alone, as this
    // runs on the audio thread. Without a DSP container or its patch manager the choice is
    // dropped.
    auto* dsp = dynamic_cast<ug_container*>(top_.GetDspObject());
    if (dsp != nullptr && dsp->GetPatchManager() != nullptr)
      dsp->GetPatchManager()->SetHostProgram(program, stamp);
  }

 private:
  // Looked up on each call, so no pointer to the manager is kept here.
  IPatchManager* Patches() const { return top_.GetPatchManager(); }

  CContainer& top_;
  std::vector<std::unique_ptr<PatchParameterSource>> sources_;
};

class ContainerProjectTree final : public LoadedProject {
 public:
  // The first enabled structure wins: with a disabled child and then two enabled ones, the second
  // child is taken. If there is none, top_ stays null and the graph gets a null top, for which it
  // adds no host modules.
  explicit ContainerProjectTree(ProjectTree tree) : tree_(std::move(tree)) {
    CContainer* top = nullptr;
    for (CDocOb* child : tree_.Root()->GetChildren()) {
      auto* structure = dynamic_cast<CContainer*>(child);
      if (structure != nullptr && !structure->IsDisabled()) {
        top = structure;
        top_ = std::make_unique<ContainerStructure>(*structure);
        break;
      }
    }
    graph_ = std::make_unique<ContainerGraph>(*tree_.Root(), top);
  }
  HostStructure* TopStructure() override { return top_.get(); }
  HostGraph* Graph() override { return graph_.get(); }

 private:
  // Declared first and so destroyed last: top_ and graph_ hold references into this tree.
  ProjectTree tree_;
  std::unique_ptr<ContainerStructure> top_;
  std::unique_ptr<ContainerGraph> graph_;
};

}  // namespace

std::unique_ptr<LoadedProject> ReadContainerProject(platform::CArchive& ar, std::int32_t,
                                                    IDocument& document) {
  return std::make_unique<ContainerProjectTree>(ProjectTree::Load(ar, document));
}

}  // namespace quillon
