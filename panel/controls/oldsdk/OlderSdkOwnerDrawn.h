#pragma once
// The owner-drawn side of an older-SDK module's GUI part: the panel part a CPlugin2 owns. Its
// faces (windowless, or in a child window when the module asked for one) are made inside an
// OlderSdkFaceHolder; paints become GUI opcode 2 with the face's visible pixels, left button
// down, up and moves opcodes 3 to 5 in the face's coordinates, shown and hidden opcodes 8 and 9.
// Keys and the context menu stay with the panel. GUI thread only.

#include "document/modules/IOlderSdkPanelPart.h"
#include "panel/controls/ownerdrawn/hasOwnerDrawn.h"

namespace quillon {

class CPlugin2;
class OlderSdkFaceHolder;

// The documents' panel part maker (InstallOlderSdkPanelPart): an OlderSdkOwnerDrawn.
std::unique_ptr<IOlderSdkPanelPart> MakeOlderSdkOwnerDrawn(CPlugin2& document);

class OlderSdkOwnerDrawn final : public hasOwnerDrawn, public IOlderSdkPanelPart {
 public:
  explicit OlderSdkOwnerDrawn(CPlugin2& document);

  // A holder with the document's face in it, added to `panel` at the document's panel rectangle
  // (or at its natural size where no rectangle is stored); null when the module has no face on
  // the panel. With face flag 1 the holder lets the face keep a larger size. The documents' panel
  // part is this class (MakeOlderSdkOwnerDrawn, installed by the start-up wiring).
  static OlderSdkFaceHolder* AddFaceTo(CVisualOb& panel, CPlugin2& document);

  VisualSize GetDefaultSize() override;
  void PaintFace(CVisualOb* face, platform::DC& dc) override;
  void OnFaceLButtonDown(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                         std::int32_t y) override;
  void OnFaceLButtonUp(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  void OnFaceMouseMove(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  void OnFaceShown(CVisualOb* face) override;
  void OnFaceHidden(CVisualOb* face) override;

 private:
  // The holder of that face, or null for a face made elsewhere.
  static OlderSdkFaceHolder* HolderOf(CVisualOb* face);

  CPlugin2& document_;
};

}  // namespace quillon
