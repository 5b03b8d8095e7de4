#pragma once
// One module instance in the document: a module type with its own plugs, title, disabled byte
// and rectangle in the structure view. It makes its DSP twin through its module type and
// connects it into a DSP structure. Every module document derives from it. CUG2 (the document of
// newer-SDK module types) adds a panel rectangle.
//
// A module owns its plugs (kept in PlugLessThan order); its DSP twin belongs to the DSP
// structure. Deleting a module frees its plugs and nothing else; wires come off through Delete.
// The panel and structure-view building is the panel library's, reached through ModuleViewLink.
//
// Persistent as "CUG" (and "CUG2"), schema 1; records are read only. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "document/docob/CDocOb.h"

namespace quillon {

class CPlug4;
class CVisualOb;
class GuiPinMap;
struct GuiPinBinding;
class ILine;
class IPlug;
class IPlugDescriptionDecorator;
class Module_Info;
struct ModuleDescription;
class UPlug;
class ug_base;
class ug_container;

// The first and last file versions whose module records carry one more int32 after the rectangle.
inline constexpr std::int32_t kFirstVersionWithModuleExtra = 119000;
inline constexpr std::int32_t kLastVersionWithModuleExtra = 120240;

class Refreshable {
 public:
  virtual ~Refreshable() = default;
  virtual void Refresh() {}
};

class CUG : public CDocOb, public Refreshable {
  QUILLON_DECLARE_DYNAMIC(CUG)

 public:
  // The archive's form: no module type, no plugs.
  CUG();
  // A module of the type: one plug per GUI pin, then one per DSP pin, in pin-index order.
  explicit CUG(Module_Info* type);
  ~CUG() override;

  // CDocOb record; int32 n and n plug references; wide title; int16 disabled; 16-byte rectangle;
  // one ignored int32 when 118999 < V < 120241.
  void Serialize(platform::CArchive& ar) override;
  // The type's parameters are found or made in the patch manager; then every plug's.
  void ConnectParameters(bool connect) override;
  // Every plug's wires are deleted, then the object (see CDocOb::Delete).
  void Delete() override;
  platform::RECT GetRect(std::int32_t viewKind) override;
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;
  void MoveBy(std::int32_t viewKind, std::int32_t dx, std::int32_t dy) override;
  std::u16string GetTitle() override { return title_; }
  void SetTitle(const std::u16string& text) override;
  // With flag: every plug is rebound to the type's current pin description. False when a plug
  // names a pin the type lacks (the plug keeps what it had).
  void ResolveModuleInfo(bool flag) override;
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;

  // With the plugs rebound, false when a plug names a pin its type lacks (`missing` then names it).
  bool RebindPlugs(std::u16string* missing);

  virtual bool ShowTitleOnPanel();
  // Puts the module on `view` when its type shows on that view kind: on the panel a frame at its
  // panel rectangle (with its title where it shows one) holding its controls, on the structure
  // view a bordered frame with its title. The GUI pins it makes go into `pins`. Built by the
  // panel's builder (ModuleViewLink); nothing without one.
  virtual void AddToView(CVisualOb* view, GuiPinMap& pins);
  // The module's own controls into `view` (its frame or title group).
  virtual void BuildPanelVisual(CVisualOb* view, GuiPinMap& pins);
  virtual std::u16string GetEnumListText(IPlug& plug, const std::u16string& listText);
  // Makes the DSP twin, adopts it into `structure`, pairs IO pins, sets the patch owner and
  // applies the document defaults. Nothing for a disabled module.
  virtual void ConnectDsp(ug_container& structure, ug_container& patchOwner);
  // The DSP twin set up from this document; null when disabled, the type makes none or the plugs
  // are not the pins the type's class reads (DspRefusal() then says why).
  virtual ug_base* CreateDspObject();
  // What the DSP twin takes beyond its pins (ModuleDescription.h); the list texts are filled. A
  // module that shares a link with its twin hands it over here (ModuleLink.h).
  virtual void Describe(ModuleDescription& description) {}
  const std::string& DspRefusal() const { return dspRefusal_; }
  virtual void RemovePlug(IPlug* plug);
  virtual void RefreshPlugs(IPlug* plug);
  virtual void ListProperties(IPlug* plug) {}
  virtual void OnPlugNotification(IPlug* plug, IPlug* data, std::int32_t code);
  // A wire was added at one of the module's plugs (the plug already lists it).
  virtual void OnLineConnected(ILine* line) {}
  // A GUI module names the feature behind its GUI pin `pinIndex`: its own value for an output,
  // the control it owns for an input. Nothing here: the pin's decorator then makes one.
  virtual void GetPinFeature(std::int32_t /*pinIndex*/, GuiPinBinding& /*binding*/) {}
  virtual void OnLineDisconnected(IPlug* plug) {}
  virtual void ForgetDspObject() { dspObject_ = nullptr; }
  // True when the type is not available, the module or an enclosing structure is disabled.
  virtual bool IsDisabled();
  // A context-menu command chosen on one of the module's views (view kind, command id, point);
  // modules with menu items of their own override it.
  virtual void OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                             std::int32_t y) {}

  // ---- Plugs ----
  // A plug of this module over `description` (not yet inserted): an IO plug for pin flag
  // 0x80000; a GUI-side decorator over built-in GUI pins.
  IPlug* CreatePlug(IPlugDescriptionDecorator* description);
  void InsertPlug(IPlug* plug);
  // InsertPlug, code 29 to the observers, code 25 to the parent's.
  void AddPlugAndNotify(IPlug* plug);
  const std::vector<IPlug*>& Plugs() const { return plugs_; }
  IPlug* GetPlug(std::size_t position) const {
    return position < plugs_.size() ? plugs_[position] : nullptr;
  }
  std::int32_t IndexOfPlug(const IPlug* plug) const;
  IPlug* FindPlugByName(const std::u16string& name) const;
  IPlug* FindPlugById(std::int32_t pinIndex) const;
  IPlug* FindPlugByDirectionAndType(std::int32_t direction, std::int32_t datatype,
                                    std::int32_t n) const;
  // The last spare plug when it is a boundary plug, else null.
  IPlug* FindSparePlug() const;
  IPlug* FindMidiInputPlug() const;
  IPlug* FindMidiOutputPlug() const;
  std::int32_t CountAudioPlugs(std::int32_t direction) const;
  // The DSP twin's pin that stands for the document plug; null without a twin and for a plug
  // that has no pin (a spare, a GUI-only pin).
  UPlug* GetDspPlug(IPlug* plug) const;

  // ---- DSP twin and messages ----
  ug_base* GetDspObject() const { return dspObject_; }
  bool IsDisabledByte() const { return disabled_ != 0; }
  void SetDisabled(bool disabled) { disabled_ = disabled ? 1 : 0; }
  // "/Main/Voice/Osc": the enclosing structures' titles outermost first, then this title.
  std::u16string GetPathName();
  void SetModified();
  // "noti" (code, value) to the DSP twin; nothing while no engine runs.
  void SendNotiMessage(std::int32_t code, std::int32_t value);
  // "sdk" (message id, size, bytes) to the DSP twin; dropped while no engine runs.
  void SendSdkMessage(std::int32_t messageId, std::int32_t size, const void* data);
  bool IsDspSideActive();

 protected:
  void SetDspObject(ug_base* object) { dspObject_ = object; }
  // Deletes every plug (owned), last first.
  void DeletePlugs();

 private:
  ug_base* dspObject_ = nullptr;
  std::string dspRefusal_;
  std::vector<IPlug*> plugs_;
  std::u16string title_;
  std::uint8_t disabled_ = 0;
  platform::RECT structureRect_{};
};

class CUG2 : public CUG {
  QUILLON_DECLARE_DYNAMIC(CUG2)

 public:
  // An "sdk" message from the DSP twin while its observers hear of it (code 60).
  struct SdkMessage {
    std::int32_t id = 0;
    std::int32_t size = 0;
    const std::uint8_t* bytes = nullptr;
  };

  CUG2() = default;
  explicit CUG2(Module_Info* type) : CUG(type) {}
  // An "sdk" message: the observers are told code 60 while CurrentSdkMessage() holds it.
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;
  // Null outside that notification.
  const SdkMessage* CurrentSdkMessage() const { return current_; }
  // CUG's record, then the 16-byte panel rectangle.
  void Serialize(platform::CArchive& ar) override;
  platform::RECT GetRect(std::int32_t viewKind) override;
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;

 private:
  platform::RECT panelRect_{};
  const SdkMessage* current_ = nullptr;
};

// The type's description a plug is rebound to after load (its GUI or DSP pin of the index the
// plug's chain names); null when the type lacks it.
IPlugDescriptionDecorator* FindTypeDescription(Module_Info& type, CPlug4& plug);

// Reads a 16-byte rectangle (end of file when short).
platform::RECT ReadRect(platform::CArchive& ar);

}  // namespace quillon
