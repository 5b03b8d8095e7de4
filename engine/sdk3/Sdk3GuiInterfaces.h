#pragma once
// The newer module SDK's GUI-side binary interfaces: the host a module's GUI part is given
// (IMpUserInterfaceHost) with its two graphics hosts, and what a GUI part offers (IMpUserInterface,
// its drawing on the panel and its own window). The second version of the part's interface and
// the graphics-host kind of drawing are declared for the module side; no host of ours offers
// them. Conventions as Sdk3Interfaces.h.
//
// Drawing on the panel hands the part the panel's device context, a `platform::DC*`
// (platform/gfx/DC.h), as the opaque `dc`: a module library draws through its inline accessors
// (surface rows, viewport origin, clip), whose layout it shares with the host. Windows are native handles (X11 window ids; a headless window's is a
// number nothing draws into). Rectangles are four int32: top, bottom, left, right.
// Everything here runs on the GUI thread.

#include <cstdint>

#include "engine/sdk3/Sdk3Interfaces.h"

namespace quillon::qnsdk {

inline constexpr MpGuid kIidMpUserInterfaceHost{
    0x174F9DDC, 0x3A61, 0x4C2B, {0x9E, 0x07, 0x4D, 0x58, 0xB1, 0x23, 0x6A, 0x90}};
inline constexpr MpGuid kIidQnGraphicsHostComposited{
    0x2A3F4D28, 0x51C7, 0x4E90, {0xA4, 0x1B, 0x62, 0x0D, 0x93, 0xFE, 0x27, 0x35}};
inline constexpr MpGuid kIidMpGraphicsHostWinGdi{
    0xE52FAA41, 0x0C8D, 0x47A2, {0xB3, 0x5E, 0x19, 0x84, 0x2F, 0x6C, 0xD0, 0x71}};
inline constexpr MpGuid kIidQnGraphicsHostWinGdi{
    0xB1EFF8C9, 0x6D24, 0x4F3E, {0x8A, 0x90, 0x3C, 0x17, 0xE5, 0x42, 0x0B, 0xD8}};
inline constexpr MpGuid kIidMpUserInterface{
    0xCACB3203, 0x7E19, 0x4A86, {0x95, 0x2C, 0x0F, 0x61, 0xDA, 0x38, 0x74, 0xB5}};
inline constexpr MpGuid kIidQnGraphicsComposited{
    0x0157347B, 0x94D2, 0x4B18, {0xAF, 0x63, 0x2E, 0x08, 0xC7, 0x5B, 0x91, 0x3A}};
inline constexpr MpGuid kIidMpGraphicsWinGdi{
    0x76FAC807, 0x1E5B, 0x4C79, {0x9D, 0x32, 0x68, 0xF4, 0x0A, 0x2C, 0xB7, 0x15}};
// The second version of a GUI part's interface, and the graphics-host kind of drawing with its
// host: module-side only (the panel hosts offer neither).
inline constexpr MpGuid kIidMpUserInterface2{
    0x9CD06775, 0x4B2E, 0x4F0A, {0x86, 0x3D, 0x51, 0xC9, 0x0E, 0x7A, 0x24, 0xF6}};
inline constexpr MpGuid kIidQnGraphics{
    0x01FA4268, 0x2C93, 0x4D57, {0xB1, 0x0E, 0x7F, 0x36, 0x85, 0xA2, 0xD4, 0x19}};
inline constexpr MpGuid kIidQnGraphicsHost{
    0x2C672479, 0x8E05, 0x4A3B, {0x97, 0x6C, 0x23, 0xDB, 0x41, 0x0F, 0x58, 0xE7}};

inline constexpr std::int32_t kGuiHostVersion = 121310;

struct MpRect {
  std::int32_t top, bottom, left, right;
};
struct MpPoint {
  std::int32_t x, y;
};
// What getFontInfo answers of a text style.
struct MpFontInfo {
  std::int32_t size;
  std::int32_t colour;            // 0x00BBGGRR
  std::int32_t backgroundColour;  // 0x00BBGGRR
  std::int32_t flags;
  std::int32_t characterHeight;  // the font's average character height
};

// The host of a module's GUI part.
class IMpUserInterfaceHost : public IMpUnknown {
 public:
  // The GUI pin of that id takes the value (raw form of its datatype); -1 for no such pin.
  virtual std::int32_t pinTransmit(std::int32_t pinId, std::int32_t size, const void* data,
                                   std::int32_t voice) = 0;
  virtual std::int32_t sendMessageToAudio(std::int32_t id, std::int32_t size, const void* data) = 0;
  virtual std::int32_t setIdleTimer(std::int32_t active) = 0;
  virtual std::int32_t getHandle(std::int32_t* handle) = 0;
  virtual std::int32_t getHostId(std::int32_t maxChars, char16_t* text) = 0;
  virtual std::int32_t getHostVersion(std::int32_t* version) = 0;
  virtual std::int32_t createPinIterator(void** iterator) = 0;
  virtual std::int32_t resolveFilename(const char16_t* name, std::int32_t maxChars,
                                       char16_t* text) = 0;
  // Only while the part adds its items (onCreateContextMenu); the item comes back as
  // onContextMenu (index).
  virtual std::int32_t addContextMenuItem(const char16_t* text, std::int32_t index,
                                          std::int32_t flags) = 0;
  virtual std::int32_t getPinCount(std::int32_t* count) = 0;
  virtual std::int32_t openProtectedFile(const char16_t* name, IProtectedFile** file) = 0;
};

// What a host of panel drawing offers the part (the part draws into the panel's device context).
class IMpPanelGraphicsHost : public IMpUnknown {
 public:
  virtual std::int32_t setCapture() = 0;
  virtual std::int32_t getCapture(std::int32_t* captured) = 0;
  virtual std::int32_t releaseCapture() = 0;
  // Null: the whole part.
  virtual std::int32_t invalidateRect(const MpRect* rect) = 0;
  virtual std::int32_t mapPointToView(MpPoint* point) = 0;
  // `font` gets a `platform::Font*` the host keeps alive while the panel lives.
  virtual std::int32_t getFontInfo(const char16_t* style, MpFontInfo* info, void** font) = 0;
};
class IQnGraphicsHostComposited : public IMpPanelGraphicsHost {};
class IQnGraphicsHost : public IMpPanelGraphicsHost {};

// The own-window host.
class IMpGraphicsHostWinGdi : public IMpUnknown {
 public:
  virtual std::int32_t getFontInfo(const char16_t* style, MpFontInfo* info, void** font) = 0;
};
class IQnGraphicsHostWinGdi : public IMpGraphicsHostWinGdi {};

// A module's GUI part.
class IMpUserInterface : public IMpUnknown {
 public:
  virtual std::int32_t initialize() = 0;
  virtual std::int32_t setPin(std::int32_t pinId, std::int32_t voice, std::int32_t size,
                              const void* data) = 0;
  virtual std::int32_t notifyPin(std::int32_t pinId, std::int32_t voice) = 0;
  virtual std::int32_t receiveMessageFromAudio(std::int32_t id, std::int32_t size,
                                               const void* data) = 0;
  virtual std::int32_t onCreateContextMenu() = 0;
  virtual std::int32_t onContextMenu(std::int32_t index) = 0;
};

// The second version of a GUI part's interface: the host comes through setHost (-2 when it lacks
// an interface the part needs), then as IMpUserInterface.
class IMpUserInterface2 : public IMpUnknown {
 public:
  virtual std::int32_t setHost(IMpUnknown* host) = 0;
  virtual std::int32_t initialize() = 0;
  virtual std::int32_t setPin(std::int32_t pinId, std::int32_t voice, std::int32_t size,
                              const void* data) = 0;
  virtual std::int32_t notifyPin(std::int32_t pinId, std::int32_t voice) = 0;
  virtual std::int32_t receiveMessageFromAudio(std::int32_t id, std::int32_t size,
                                               const void* data) = 0;
  virtual std::int32_t onCreateContextMenu() = 0;
  virtual std::int32_t onContextMenu(std::int32_t index) = 0;
};

// A part that draws on the panel (composited, or the graphics-host kind).
class IMpPanelGraphics : public IMpUnknown {
 public:
  virtual std::int32_t paint(void* dc) = 0;
  virtual std::int32_t measure(std::int32_t availableWidth, std::int32_t availableHeight,
                               std::int32_t* width, std::int32_t* height) = 0;
  virtual std::int32_t arrange(const MpRect* rect) = 0;
  virtual std::int32_t open() = 0;
  virtual std::int32_t close() = 0;
  virtual std::int32_t onLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) = 0;
  virtual std::int32_t onMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) = 0;
  virtual std::int32_t onLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) = 0;
};
class IQnGraphicsComposited : public IMpPanelGraphics {};
class IQnGraphics : public IMpPanelGraphics {};

// A part that draws in a window of its own.
class IMpGraphicsWinGdi : public IMpUnknown {
 public:
  virtual std::int32_t measure(std::int32_t availableWidth, std::int32_t availableHeight,
                               std::int32_t* width, std::int32_t* height) = 0;
  virtual std::int32_t arrange(const MpRect* rect) = 0;
  // `parent` is the host's window; the part answers its own window inside it.
  virtual std::int32_t openWindow(std::uintptr_t parent, std::uintptr_t* window) = 0;
  virtual std::int32_t closeWindow() = 0;
};

}  // namespace quillon::qnsdk
