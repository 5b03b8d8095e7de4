#pragma once
// The panel object that holds one owner-drawn face of an older-SDK module: a stack at the
// module's panel rectangle with the face as its only member. It is what the module's code sees
// as "the face": it registers with the document while it exists (the document accepts back only
// registered addresses), forgets the document when that goes, and answers the module's questions
// about the face: size, repaint, capture, window, parent, mapping and the skin's text styles.
// GUI thread only.

#include <map>
#include <memory>
#include <string>

#include "document/modules/IOlderSdkFace.h"
#include "panel/groups/CGroup.h"

namespace quillon {

class CPlugin2;
namespace platform {
class Font;
}

class OlderSdkFaceHolder final : public CGroupStack, public IOlderSdkFace {
 public:
  // Observes and registers with the document; the face is made into it afterwards.
  explicit OlderSdkFaceHolder(CPlugin2& document);
  ~OlderSdkFaceHolder() override;

  // Notice 8 from the document: forgotten before the base deletes this holder.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;

  // The face in this holder, or null.
  CVisualOb* Face();

  platform::POINT FaceSize() const override;
  void InvalidateFaceRect(const platform::RECT& rect) override;
  void CaptureMouse(bool take) override;
  bool HoldsMouse() const override;
  std::intptr_t WindowHandle() const override;
  void* ParentObject() const override;
  platform::POINT OffsetTo(const IOlderSdkFace& other, platform::POINT point) const override;
  // The module's mapping beside the panel's own, which it would otherwise hide.
  using CGroupStack::MapToScreen;
  platform::POINT MapToScreen(platform::POINT point) const override;
  std::intptr_t TextStyle(const std::u16string& name, std::int32_t (&info)[5]) override;

 private:
  CVisualOb* FaceOrSelf() const;

  CPlugin2* document_;
  // Fonts handed to the module stay alive as long as this face.
  std::map<std::u16string, std::shared_ptr<platform::Font>> fonts_;
};

}  // namespace quillon
