#pragma once
// What both GUI hosts of a newer-SDK module's GUI part share (ui_plugin3 draws it on the panel,
// ui_plugin3_hwnd in a window of its own): the host interface the part is given
// (IMpUserInterfaceHost), the part's user interface, one GUI pin per GUI pin the module type
// describes, pin values both ways, "sdk" messages both ways through the module's document, and
// the part's context-menu items.
//
// The part is native code outside the system: every call into it is wrapped, a throw counting as
// a failure; a part without IMpUserInterface gets no call at all (its pins, messages and menu
// items are dropped). Arguments it passes are checked: null pointers, negative sizes and sizes a
// pin's datatype cannot hold are refused with -1, and an "sdk" message larger than the DSP side
// takes is refused with a message box. GUI thread only.

#include <cstdint>
#include <span>
#include <string>

#include "engine/sdk3/Sdk3GuiInterfaces.h"
#include "panel/visual/CVisualOb.h"
#include "panel/window/ClampSize.h"

namespace quillon {

class ContextMenuBuilder;
class HasGuiPins;
class Module_Info3_base;

class Sdk3GuiHostCore final : public qnsdk::IMpUserInterfaceHost {
 public:
  // The host interface answers `graphicsIds` with `graphicsHost`.
  Sdk3GuiHostCore(Module_Info3_base& type, CVisualOb& visual, HasGuiPins& pins,
                  qnsdk::IMpUnknown& graphicsHost, std::span<const qnsdk::MpGuid> graphicsIds);
  // Releases the part's interfaces.
  ~Sdk3GuiHostCore();
  Sdk3GuiHostCore(const Sdk3GuiHostCore&) = delete;
  Sdk3GuiHostCore& operator=(const Sdk3GuiHostCore&) = delete;

  // Asks the type for the part, keeps its user interface and makes the pins; answers the part's
  // graphics interface of that id (one reference, for the caller), or null.
  void* MakePart(const qnsdk::MpGuid& graphicsId);
  qnsdk::IMpUserInterface* Part() const { return gui_; }
  Module_Info3_base& Type() const { return type_; }

  // Runs a call into the part; a throw is the part's fault and the panel goes on.
  template <class Call>
  static void Guard(Call call) {
    try {
      call();
    } catch (...) {
    }
  }
  // The largest side a part may claim: the editor's own bound.
  static constexpr std::int32_t kLargestSide = 16384;
  // The part's answer to measure, each side within 0..kLargestSide; 0 x 0 without a drawing part.
  template <class Graphics>
  static VisualSize Measure(Graphics* graphics, std::int32_t maxWidth, std::int32_t maxHeight) {
    VisualSize size{};
    if (!graphics) return size;
    Guard([&] {
      std::int32_t width = 0, height = 0;
      if (graphics->measure(maxWidth, maxHeight, &width, &height) == qnsdk::kMpOk)
        size = ClampSize({width, height}, {kLargestSide, kLargestSide}, {});
    });
    return size;
  }

  void Initialize();
  // A pin of the host changed: the part gets setPin, then notifyPin (not for its own transmit).
  void ForwardPin(std::int32_t index, std::int32_t voice);
  // True for code 60 from the host's model (a CUG2): the part got its "sdk" message.
  bool OnModelNotice(Notifier* source, std::int32_t code);
  // The part's items into the builder (group 100, command 41301 + its index).
  void AddMenuItems(ContextMenuBuilder& builder);
  // True when the command was the part's (it got onContextMenu).
  bool RunMenuCommand(std::int32_t id);
  // The style of that name in the skin (its default style when absent), with its cached font.
  static std::int32_t FontInfo(CVisualOb& visual, const char16_t* style, qnsdk::MpFontInfo* info,
                               void** font);

  // ---- IMpUserInterfaceHost: not reference counted, the panel owns the host ----
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return 0; }
  std::int32_t release() override { return 0; }
  std::int32_t pinTransmit(std::int32_t pinId, std::int32_t size, const void* data,
                           std::int32_t voice) override;
  std::int32_t sendMessageToAudio(std::int32_t id, std::int32_t size, const void* data) override;
  std::int32_t setIdleTimer(std::int32_t) override { return qnsdk::kMpOk; }
  std::int32_t getHandle(std::int32_t* handle) override;
  std::int32_t getHostId(std::int32_t maxChars, char16_t* text) override;
  std::int32_t getHostVersion(std::int32_t* version) override;
  std::int32_t createPinIterator(void** iterator) override;
  std::int32_t resolveFilename(const char16_t* name, std::int32_t maxChars,
                               char16_t* text) override;
  std::int32_t addContextMenuItem(const char16_t* text, std::int32_t index,
                                  std::int32_t flags) override;
  std::int32_t getPinCount(std::int32_t* count) override;
  std::int32_t openProtectedFile(const char16_t* name, qnsdk::IProtectedFile** file) override;

 private:
  void MakePins();
  std::u16string Name() const;

  Module_Info3_base& type_;
  CVisualOb& visual_;
  HasGuiPins& pins_;
  qnsdk::IMpUnknown& graphicsHost_;
  std::span<const qnsdk::MpGuid> graphicsIds_;
  qnsdk::IMpUserInterface* gui_ = nullptr;
  ContextMenuBuilder* menu_ = nullptr;  // only while the part adds its items
  std::int32_t transmitting_ = -1;      // the pin the part is setting, or -1
};

}  // namespace quillon
