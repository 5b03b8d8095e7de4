#pragma once
// The document of a module from an older-SDK module library. CPlugin (first generation, export
// "main") remembers its module id; CPlugin2 (second generation, "makeModule") also holds the
// module's GUI part: it opens the library's GUI descriptor, passes it pin changes, wires, idle
// calls, paint and mouse calls of its panel face and "sdk" messages from the DSP side, and
// answers the GUI part's host callback (CPlugin2GuiHost.cpp). The faces are panel objects
// (IOlderSdkFace) that register with the document while they exist; the panel part that makes
// them (IOlderSdkPanelPart) is installed by the panel library and owned by the document.
//
// Persistent as "CPlugin" and "CPlugin2", schema 1; records are read only. GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/modules/CUG.h"
#include "document/modules/IOlderSdkFace.h"
#include "document/modules/IOlderSdkPanelPart.h"
#include "engine/oldsdk/OlderSdk.h"

namespace quillon {

class CPlugin : public CUG {
  QUILLON_DECLARE_DYNAMIC(CPlugin)

 public:
  CPlugin() = default;
  // Takes the type's id.
  explicit CPlugin(Module_Info* type);

  // CUG's record; before file version 111000 a wide module id follows.
  void Serialize(platform::CArchive& ar) override;
  // Stores the id and takes its registered type, else the generic older-SDK type "Plugin".
  void SetModuleId(std::u16string id);
  const std::u16string& ModuleId() const { return moduleId_; }

 private:
  std::u16string moduleId_;
};

class CPlugin2 : public CPlugin {
  QUILLON_DECLARE_DYNAMIC(CPlugin2)

 public:
  // Face flags.
  static constexpr std::int32_t kFaceKeepsLargerSize = 0x1;
  static constexpr std::int32_t kFaceOnPanelOnly = 0x2;
  // The notification that makes the views redraw the module's faces.

  CPlugin2() = default;
  explicit CPlugin2(Module_Info* type) : CPlugin(type) {}
  // The faces go first (observers hear notice 8), then the panel part; then GUI opcode 1 when
  // the GUI part was opened.
  ~CPlugin2() override;

  // CPlugin's record, then the 16-byte panel rectangle.
  void Serialize(platform::CArchive& ar) override;
  // CUG's, then the GUI part is opened (GUI opcode 0 with the flag) when the type is available.
  void ConnectParameters(bool connect) override;
  platform::RECT GetRect(std::int32_t viewKind) override;
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;
  bool OnIdle() override;
  void OnLineConnected(ILine* line) override;
  void OnLineDisconnected(IPlug* plug) override;
  // A GUI pin's bound value or control changed: its position goes to the GUI part (opcode 7).
  void OnFeatureChanged(generic_feature* feature) override;
  void OnControlValueChanged(generic_control* control) override;

  // Whether the module has a face on that view kind (its width set, and kept off other views
  // than the panel by face flag 2).
  bool HasFaceOn(std::int32_t viewKind) const;
  std::int32_t FaceWidth() const { return faceWidth_; }
  std::int32_t FaceHeight() const { return faceHeight_; }
  std::int32_t FaceFlags() const { return faceFlags_; }
  // Owner-drawn mode: 1 asks for a native child window instead of a windowless face.
  std::int32_t FaceMode() const { return faceMode_; }
  bool HasGuiPart() const { return gui_ != nullptr; }
  // The panel part, made by the installed maker on first use; null without a maker. Its face
  // mode is the one the module had asked for by then.
  IOlderSdkPanelPart* PanelPart();

  // Called by the face: registration, painting into `surface`, mouse (opcodes 3 to 5), shown
  // and hidden. Keys and the context menu are not passed on.
  void AttachFace(IOlderSdkFace* face);
  void DetachFace(IOlderSdkFace* face);
  void PaintFace(IOlderSdkFace& face, oldsdk::FaceSurface& surface);
  void MouseOnFace(IOlderSdkFace& face, std::int32_t opcode, std::int32_t x, std::int32_t y,
                   std::uint32_t flags);
  void FaceShown(IOlderSdkFace& face, bool shown);

  // The GUI part's call back into the document (the callback handed to "makeModule").
  std::intptr_t OnGuiHostCall(std::int32_t opcode, std::intptr_t index, std::intptr_t value,
                              void* pointer, float option);

 private:
  using GuiHandler = std::intptr_t (CPlugin2::*)(std::intptr_t index, std::intptr_t value,
                                                 void* pointer, float option);
  static const GuiHandler kGuiHandlers[oldsdk::kGuiHostLastOpcode + 1];

  std::intptr_t GuiDispatch(std::int32_t opcode, std::intptr_t index = 0, std::intptr_t value = 0,
                            void* pointer = nullptr, float option = 0.0f);
  oldsdk::FaceRecord RecordOf(IOlderSdkFace& face) const;
  // The face of that address when it is one of ours, else null.
  IOlderSdkFace* FaceAt(std::intptr_t address) const;
  IOlderSdkFace* FaceOfRecord(void* record) const;
  IPlug* PlugAt(std::intptr_t position) const;
  bool UsesCp1252(IPlug& plug);
  // A GUI pin's bound value as text, else the pin's value text.
  std::u16string PinText(IPlug& plug);
  void TellGuiOfPin(const std::function<bool(IPlug&)>& holds);
  std::int32_t PositionOf(IPlug* plug) const;

  // GUI host-callback handlers (CPlugin2GuiHost.cpp).
  std::intptr_t Redraw(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t GetHandle(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SendToDsp(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SetFaceSize(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SetKeepsLarger(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t PinCount(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SetPinText(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t GetPinText(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t AddPin(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t Nothing(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t TextStyle(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SetFaceMode(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t WindowOf(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SetFaceFlags(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t GetPinValue(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SetPinValue(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SetPinMetadata(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t CopyPinText(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t Capture(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t Release(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HasCapture(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t CallVstHost(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t SetIdle(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t LibraryPath(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t ResolvePath(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t Version(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t RemovePin(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t ParentOf(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t MapBetween(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t MapToScreen(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t InvalidateOn(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t IsLoaded(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t IsWired(std::intptr_t, std::intptr_t, void*, float);

  platform::RECT panelRect_{};
  std::int32_t faceFlags_ = 0;
  std::int32_t faceWidth_ = 0;
  std::int32_t faceHeight_ = 0;
  std::int32_t faceMode_ = 0;
  oldsdk::GuiDescriptor* gui_ = nullptr;
  std::string text_;  // the last text handed out by GUI opcode 7
  std::vector<IOlderSdkFace*> faces_;
  std::unique_ptr<IOlderSdkPanelPart> panelPart_;
};

// The callback handed to the library for GUI parts: the document is the descriptor's host slot.
std::intptr_t OlderSdkGuiCallback(void* descriptor, std::int32_t opcode, std::intptr_t index,
                                  std::intptr_t value, void* pointer, float option);

}  // namespace quillon
