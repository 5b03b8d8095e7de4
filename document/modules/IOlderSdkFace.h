#pragma once
// What a document that draws its own panel face needs of the face object on the panel: repaint,
// mouse capture, its window, its parent, coordinate mapping and the text styles of its skin. The panel's face implements it
// and registers with its document while it exists; the document hands the face's address to
// module code and accepts back only the addresses of faces registered with it. GUI thread.

#include <cstdint>
#include <string>

#include "platform/gfx/RectPoint.h"

namespace quillon {

class IOlderSdkFace {
 public:
  virtual ~IOlderSdkFace() = default;
  virtual platform::POINT FaceSize() const = 0;
  virtual void InvalidateFaceRect(const platform::RECT& rect) = 0;
  virtual void CaptureMouse(bool take) = 0;
  virtual bool HoldsMouse() const = 0;
  // The native window's handle; 0 for a windowless face.
  virtual std::intptr_t WindowHandle() const = 0;
  // The face's parent object (an address for module code to compare, never to use).
  virtual void* ParentObject() const = 0;
  // `point` in this face's coordinates, in `other`'s.
  virtual platform::POINT OffsetTo(const IOlderSdkFace& other, platform::POINT point) const = 0;
  virtual platform::POINT MapToScreen(platform::POINT point) const = 0;
  // The skin's text style of that name: size, colour, background colour, flags and the average
  // character height of its font. Answers the font's handle, valid while the face lives.
  virtual std::intptr_t TextStyle(const std::u16string& name, std::int32_t (&info)[5]) = 0;
};

}  // namespace quillon
