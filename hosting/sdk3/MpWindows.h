#pragma once
// The window layer of a module library's own-window GUI parts. A module library links nothing of
// the host, so it carries its own: window classes registered by name with a style and a window
// procedure (process-wide within the library), child windows of such a class inside the host's
// window (an X11 window id) on a display connection of the library's own, opened by the first
// window and closed by the last, a value stored with each window, pixels put into a window, the
// pointer grab, window timers, and the pump that turns the connection's events and due timers
// into the procedure's messages (paint, left button down and up, mouse moves, timer, close,
// destroy). The library exports the pump as MP_PumpWindows, which the host calls on every GUI
// timer tick while such a window is shown (our stand-in for the process's message loop); the
// parts also pump on each repaint. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sdk3/Sdk3GuiInterfaces.h"

namespace quillon::qnsdk {

// Messages a window procedure gets; the left-button flag of the mouse messages.
inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmTimer = 0x0113;
inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kMkLButton = 0x0001;
// Class styles: repaint after a change of width (1) or height (2). Window styles: a child window,
// shown at once.
inline constexpr std::uint32_t kCsRedrawOnResize = 0x0003;
inline constexpr std::uint32_t kWsChild = 0x40000000;
inline constexpr std::uint32_t kWsVisible = 0x10000000;

// A timer message carries the timer's id in `flags`; a close message asks the window to go (the
// window manager's delete-window request, as a top-level window gets it).
using MpWindowProc = void (*)(std::uintptr_t window, std::uint32_t message, std::uint32_t flags,
                              std::int32_t x, std::int32_t y);

// The pixels a part paints: 0x00RRGGBB, top row first.
struct MpPixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> data;

  std::uint32_t* Row(std::int32_t y) { return data.data() + static_cast<std::size_t>(y) * width; }
  // The part of `rect` inside the pixels.
  void Fill(const MpRect& rect, std::uint32_t colour);
};

// False when a class of that name is registered already.
bool RegisterMpWindowClass(const std::string& name, std::uint32_t style, MpWindowProc procedure);
// False when no class of that name is registered.
bool UnregisterMpWindowClass(const std::string& name);
bool IsMpWindowClassRegistered(const std::string& name);
// How often a class was registered in this process.
std::int32_t MpWindowClassRegistrations();

// A new child window of the class at `rect` in the parent, shown when the style says so; 0 when the class is not registered, no display opens or `parent` is no window on it.
std::uintptr_t CreateMpChildWindow(const std::string& className, std::uint32_t style,
                                   const MpRect& rect, std::uintptr_t parent);
// Sends kWmDestroy to the procedure, then the window goes.
void DestroyMpWindow(std::uintptr_t window);
// A class with kCsRedrawOnResize repaints the moved window.
void MoveMpWindow(std::uintptr_t window, const MpRect& rect);
void SetMpWindowData(std::uintptr_t window, void* data);
void* GetMpWindowData(std::uintptr_t window);
void PutMpPixels(std::uintptr_t window, const MpPixels& pixels);
// The pointer's events go to the window until released.
void CaptureMpPointer(std::uintptr_t window);
void ReleaseMpPointer();
std::uintptr_t MpPointerCapture();
// Starts (or restarts) the window's timer `id`: a timer message every `intervalMs` (at least 1),
// first after one interval. False for no window of ours.
bool SetMpTimer(std::uintptr_t window, std::uint32_t id, std::int32_t intervalMs);
// False when no such timer runs. A window's timers go with it.
bool KillMpTimer(std::uintptr_t window, std::uint32_t id);
// Hands the connection's pending events to the windows' procedures, then a timer message for
// each due timer (once per pump: periods missed between pumps are not made up).
void PumpMpWindowMessages();

}  // namespace quillon::qnsdk
