#pragma once
// A structure: a module instance (type "Container") holding an ordered list of document objects
// (modules, sub-structures, wires), the patch memory of its modules when it is the root or holds a
// "QN Patch Automator", and the rectangles, scroll positions, panel origin and skin name of its
// two views. The document's root structure holds the whole project.
//
// Child order: a wire goes to the end of the list, anything else to the front, also while
// loading. A structure owns its children and its patch manager.
//
// The DSP build: each module makes its twin, sub-structures are flattened into their parent,
// kept in a DSP structure of their own, or run inside an oversampler, and wires are connected
// from the output plugs once every child exists. Panel and view building is the panel library's
// (ModuleViewLink); the patch-owning program slots of the editor are not part of this layer.
//
// Persistent as "CContainer", schema 95, versionable. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/docob/IStructure.h"
#include "document/modules/CUG.h"
#include "platform/gfx/RectPoint.h"

namespace quillon {

class IDocument;
class IPatchManager;
class CLine2;

class CContainer : public CUG, public IStructure {
  QUILLON_DECLARE_DYNAMIC(CContainer)

 public:
  CContainer();
  explicit CContainer(Module_Info* type);
  // Children deleted last first, then the patch manager.
  ~CContainer() override;

  void Serialize(platform::CArchive& ar) override;
  // The patch manager's parameters, this structure, then every child, last first.
  void RegisterHandle(bool flag) override;
  void ConnectParameters(bool connect) override;
  IDocument* GetDocument() override;
  platform::RECT GetBounds(std::int32_t viewKind) override;
  void LinkParents(CDocOb* parent) override;
  platform::RECT GetRect(std::int32_t viewKind) override;
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;
  void DeselectOthers(bool selected, CDocOb* except) override;
  platform::POINT GetScrollPosition(std::int32_t viewKind) override;
  // Itself, then every object below whose module type is not itself a registered type.
  void ResolveModuleInfo(bool flag) override;
  IPatchManager* GetPatchManager() override;
  // The structure's panel tree under the top view `view` (through ModuleViewLink).
  void ShowInView(CVisualOb* view) override;
  // The ug_container, with every child's twin inside it (see the file comment).
  ug_base* CreateDspObject() override;
  void ForgetDspObject() override;
  // The program menu's commands go to the patch memory that serves the structure.
  void OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                     std::int32_t y) override;

  // The names the plug-in shell calls.
  void ResolveModuleInfos(bool flag) { ResolveModuleInfo(flag); }
  void RegisterHandles(bool flag = false) { RegisterHandle(flag); }
  void ForgetDspObjects() { ForgetDspObject(); }
  // The root ug_container adds its service modules and sorts (a loop throws FeedbackTrace).
  void InitialiseDspContainer();
  // Builds the children into the DSP structure `structure`, whose parameters belong to `owner`.
  void BuildDspChildren(ug_container& structure, ug_container& owner);

  // ---- Children ----
  const DocObList& GetChildren() const override { return children_; }
  void RemoveChild(CDocOb* object) override;
  // Into the list by the order rule; parent set; code 17.
  void AddChild(CDocOb* object);
  // A new wire between two plugs, added as a child.
  CLine2* AddLine(IPlug* a, IPlug* b);
  CUG* FindVoiceAllocator();
  bool CanExpandInline();
  bool HasPatchAutomator();
  bool HasPatchAutomatorInChain();
  // The IO module of that side (1 leftmost, 0 rightmost), made when there is none.
  CUG* FindOrCreateIoModule(std::int32_t side);

  // ---- Settings from host controls ----
  std::int32_t GetPolyphony();
  std::int32_t GetReserveVoices();
  std::int32_t GetVoiceAllocationMode();
  std::int32_t GetOversamplingRate();
  std::int32_t GetOversamplingFilter();
  bool IgnoresProgramChange();

  // ---- Programs and messages ----
  // A four-character message with one int32 to the DSP twin; nothing while no engine runs.
  void SendToDsp(std::int32_t id, std::int32_t value);
  void SetProgram(std::int32_t program);
  std::int32_t GetCurrentProgram();
  // The program slots the plug-in shell uses; they need the structure's own patch manager.
  std::int32_t GetPresetFileId();
  void SetProgramName(const std::u16string& name);
  std::u16string GetCurrentProgramName();
  std::u16string GetProgramName(std::int32_t program);
  std::int32_t GetMaxPrograms() const { return 128; }
  std::int32_t GetPatchCount() const { return 128; }
  // Programs first to last are named "(Copy n) " and the current name, and take its values.
  void CopyPatchNames(std::int32_t first, std::int32_t last);
  // The plug-in's chunk: the patch memory of one program (preset) or all; the bytes stay valid
  // until the next call. Loading a damaged chunk changes nothing and answers false; no archive
  // exception reaches the host.
  const std::vector<std::uint8_t>& SavePatchMemory(bool preset);
  bool LoadPatchMemory(const std::uint8_t* data, std::size_t size, bool preset);

  void SetDocument(IDocument* document) { document_ = document; }
  const std::u16string& GetSkinName() const { return skinName_; }
  std::uint8_t GetSpareOption() const { return spareOption_; }
  platform::RECT GetPanelClientRect() const { return panelClient_; }
  platform::POINT GetPanelOrigin() const { return panelOrigin_; }
  std::int32_t GetOpenViews() const { return openViews_; }
  bool GetControlsOnParentOption() const { return controlsOnParent_ != 0; }
  // Where the structure's panel was first placed inside its parent's panel.
  void SetPanelOrigin(platform::POINT origin) { panelOrigin_ = origin; }
  // Whether the structure's controls show on its parent's panel; marks the document modified.
  void SetControlsOnParentOption(bool on);

 private:
  void ReadChildren(platform::CArchive& ar, std::int32_t version);
  void ReadOldProgramNames(platform::CArchive& ar);
  void EnsurePatchManager();
  // This structure under an oversampler adopted by `structure`: the oversampler becomes its DSP
  // object, and its own ug_container runs inside it.
  void BuildOversampled(ug_container& structure, ug_container& owner, std::int32_t rate);
  // The int32 value of a host-control parameter owned by `owner`, looked up in `manager`.
  static bool ReadHostControl(IPatchManager* manager, std::int32_t id, CUG& owner,
                              std::int32_t& value);

  std::int32_t openViews_ = 0;
  IDocument* document_ = nullptr;
  platform::RECT panelClient_{10, 10, 310, 210};
  platform::RECT panelExtent_{30, 30, 530, 330};
  platform::RECT structureExtent_{0, 0, 500, 400};
  platform::RECT panelRect_{};
  platform::POINT panelOrigin_{-99999, -99999};
  platform::POINT panelScroll_{};
  platform::POINT structureScroll_{};
  std::u16string skinName_ = u"default";
  DocObList children_;
  std::uint8_t spareOption_ = 0;
  std::uint8_t controlsOnParent_ = 0;
  std::unique_ptr<IPatchManager> patchManager_;
  std::vector<std::uint8_t> chunk_;
};

}  // namespace quillon
