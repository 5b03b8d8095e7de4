#pragma once
// The base of every object of the project's document tree (modules, structures, wires): its
// module type (not owned, may be null), its parent structure (not owned; null for the root and
// outside the tree), its selection, its handle (-1 until registered), its observers, its feature
// list, its receiver of DSP-to-GUI messages and its idle hook. The virtual operations are the
// ones the whole tree shares, in their fixed order; subclasses refine them and add theirs after
// GetPatchManager.
//
// Persistent as "CDocOb", schema 1; the record is read only (a storing archive fails at the first
// field). Document objects live on the GUI thread only.

#include <cstdint>
#include <string>

#include "document/docob/IdleClient.h"
#include "document/docob/ui_msg_target.h"
#include "document/features/has_features.h"
#include "engine/module/ModuleFlags.h"
#include "engine/notify/Notifier.h"
#include "platform/archive/CObject.h"
#include "platform/gfx/RectPoint.h"

namespace quillon {

class IPatchManager;
class CVisualOb;
class IDocument;
class Module_Info;

// Notification codes of document objects (data in brackets); 8 is Notifier::kDestroyed. A code
// may mean one thing from a structure and another from a module (28).
namespace docob_code {
inline constexpr std::int32_t kSelection = 9;           // the new selected byte
inline constexpr std::int32_t kTitle = 10;              // read the title from the source
inline constexpr std::int32_t kChildAdded = 17;         // the child
inline constexpr std::int32_t kChildRemoved = 18;       // the child's handle
inline constexpr std::int32_t kAppearance = 20;         // skin or look changed
inline constexpr std::int32_t kChildPlugsChanged = 25;  // the child, sent to the parent
inline constexpr std::int32_t kPlugValue = 27;
inline constexpr std::int32_t kProgramList = 28;  // from a structure
inline constexpr std::int32_t kRedrawFaces = 28;  // from a module: its faces must repaint
inline constexpr std::int32_t kPlugList = 29;     // the module
inline constexpr std::int32_t kGrab = 31;         // 1 started, 0 ended
inline constexpr std::int32_t kRect = 35;         // the view kind
inline constexpr std::int32_t kOptionByte = 44;   // the byte
inline constexpr std::int32_t kGuiLinkRemoved = 54;
inline constexpr std::int32_t kExternalGuiData = 60;
}  // namespace docob_code

// View kinds of the panel framework.
inline constexpr std::int32_t kPanelView = 128;
inline constexpr std::int32_t kStructureView = 256;

// The first file version whose records carry the module type and the handle.
inline constexpr std::int32_t kFirstVersionWithModuleType = 110001;

class CDocOb : public platform::CObject,
               public Notifier,
               public has_features,
               public ui_msg_target,
               public IdleClient {
  QUILLON_DECLARE_DYNAMIC(CDocOb)

 public:
  // Not selected, no parent, handle -1; the archive's factory makes it without a module type.
  explicit CDocOb(Module_Info* moduleType = nullptr);
  // Leaves the idle list it was put on; observers are told code 8 (the Notifier part).
  ~CDocOb() override;

  // From file version 110001: the module type (an object reference of the registry's module-type
  // class, shared between objects) and the int32 handle. Earlier records hold nothing.
  void Serialize(platform::CArchive& ar) override;
  // Enters the object in the document's registry under its handle; a handle another object holds
  // already (or -1) is replaced by a fresh random one. Nothing without a document.
  virtual void RegisterHandle(bool flag);
  // False: a fresh random handle, registered. True: nothing (subclasses connect parameters).
  virtual void ConnectParameters(bool connect);
  // The parent's document; null without a parent.
  virtual IDocument* GetDocument();
  virtual platform::RECT GetBounds(std::int32_t viewKind);
  virtual void ShowInView(CVisualOb* view);
  // The parent removes the object (observers told code 8), the document is marked modified, the
  // object is destroyed and its handle erased from the registry (when the entry is still its
  // own). The object must have been made with new; do not touch it afterwards.
  virtual void Delete();
  virtual void Open();
  virtual void SetParent(CDocOb* structure);
  virtual void LinkParents(CDocOb* structure);
  virtual platform::RECT GetRect(std::int32_t viewKind);
  virtual void SetRect(std::int32_t viewKind, const platform::RECT& rect);
  virtual void MoveBy(std::int32_t viewKind, std::int32_t dx, std::int32_t dy);
  virtual void MoveByForward(std::int32_t viewKind, std::int32_t dx, std::int32_t dy);
  virtual std::u16string GetTitle();
  virtual void SetTitle(const std::u16string& text);
  // Clears (or sets) the selection of every child except `except`; nothing here.
  virtual void DeselectOthers(bool selected, CDocOb* except);
  // Exclusive: the parent deselects the other children first. Observers are told code 9 only
  // when the selected byte changes.
  virtual void SetSelected(bool selected, bool exclusive);
  // The module type's flags; 0 without a module type.
  virtual ModuleFlags GetModuleFlags();
  virtual platform::POINT GetScrollPosition(std::int32_t viewKind);
  // Rebinds the module type to the type registered under its id: null when the id is unknown
  // (or there was no module type to ask). The flag is for subclasses.
  virtual void ResolveModuleInfo(bool flag);
  // The parent's patch manager; null without a parent.
  virtual IPatchManager* GetPatchManager();

  bool DescribeFeature(std::int32_t index, FeatureDescription& out) override;
  void OnFeatureChanged(generic_feature* feature) override;
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;
  bool OnIdle() override;

  // Puts the object on (takes it off) the application's idle list; nothing without a document.
  void RequestIdle();
  void CancelIdle();
  // Tells the document's change hook, then the observers.
  void NotifyChange(std::int32_t code, std::int32_t data);

  Module_Info* GetModuleType() const { return moduleType_; }
  void SetModuleType(Module_Info* type) { moduleType_ = type; }
  CDocOb* GetParent() const { return parent_; }
  bool IsSelected() const { return selected_ != 0; }

 private:
  std::uint8_t selected_ = 0;
  Module_Info* moduleType_ = nullptr;
  CDocOb* parent_ = nullptr;
  // The document whose idle list holds the object, so that destruction can take it off.
  IDocument* idleDocument_ = nullptr;
};

}  // namespace quillon
