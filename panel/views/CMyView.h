#pragma once
// The panel view of one structure: the windowless object that holds the visual objects of the
// structure's modules, lays them out when shown, follows the structure's notifications and paints
// the panel background (the skin's "background" picture, tiled or once, else plain black).
// CMyView_base is the layout and notification part; CMyView adds the background. GUI thread.

#include <cstdint>
#include <list>

#include "panel/skins/CAnimBitmap.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class CContainer;

namespace skins {
class SkinInfo;
}

class CMyView_base : public CPaintObject {
 public:
  // Observes the structure (null: a view of nothing).
  explicit CMyView_base(CContainer* structure);
  ~CMyView_base() override { DeleteOwnedChildren(); }

  // From the structure (data: the object's handle): 17 the object added to the structure puts its
  // visuals on the view (sized and shown when the view is visible); 25 its visuals are rebuilt at
  // their place in the list. 18: the child showing the object with that handle goes; 20: every
  // visible child is shown again and the view repainted.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  std::int32_t GetGridSize() override;
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  // The focus stays inside the view: a child that cannot take it leaves it to the view.
  void OnChildActivated(CVisualOb* child, bool takeFocus, bool byMouse) override;
  void OnChildReleased(CVisualOb*) override {}
  // Lays the children out, then shows them.
  void Show() override;

  CContainer* Structure() const { return structure_; }

 private:
  void LayOutChildren();
  CDocOb* ChildObject(std::int32_t handle) const;
  // Deletes the child showing that object (its GUI pins leave the top view's map); answers the
  // position after it.
  std::list<CVisualOb*>::iterator DeleteChildOf(std::int32_t handle);
  void RebuildChild(std::int32_t handle);

  CContainer* structure_;
  std::list<CVisualOb*> children_;
};

class CMyView final : public CMyView_base {
 public:
  explicit CMyView(CContainer* structure);

  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  bool IsMouseTarget() override { return true; }
  // The parent's items, then "About..." when the project has an about text.
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override;
  // "About..." (34923): the project's about box; other commands as every visual object.
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override;
  void Show() override;
  // Asks every child for its size; the view itself is as large as a panel gets.
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  VisualSize GetCalcSize() override { return kNaturalSize; }
  void PaintSelf(platform::DC& dc) override;

  // The structure's skin on the panel, else the skin "default".
  skins::SkinInfo* GetSkin() override;
  const skins::AnimRef& Background() const { return background_; }

  static constexpr VisualSize kNaturalSize{7000, 7000};
  static constexpr std::int32_t kAboutCommand = 34923;
  static constexpr std::int32_t kAboutGroup = 200;

 private:
  void LoadBackground();
  void PaintPicture(platform::DC& dc, const RECT& box);

  skins::AnimRef background_;
};

}  // namespace quillon
