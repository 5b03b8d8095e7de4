// Frames and borders of modules: the border's inset and bevel, the structure view's module frame
// kept in its module, the panel frame's margins, and a sub-structure's panel as an auto-sizing
// group (size, scroll origin, visibility by its pins, the stored panel origin, pixels and a PNG).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/modules/CUG.h"
#include "document/structure/CContainer.h"
#include "panel/frames/CBorder.h"
#include "panel/frames/Ctl_Wnd.h"
#include "panel/frames/FrameColours.h"
#include "panel/frames/control_frame_grab.h"
#include "panel/frames/control_group_auto_size.h"
#include "panel/views/CMyView.h"
#include "panel/views/CQuillonViewVST.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/PngDump.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/HeadlessWindow.h"
#include "registry/ModuleFactory.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace frames_test {

using platform::POINT;
using platform::RECT;

// A child whose natural size is fixed, filled with its colour when it has one.
class Sized final : public CPaintObject {
 public:
  Sized(RECT rect, VisualSize natural, std::uint32_t flags = 0, std::uint32_t colour = 0)
      : natural_(natural), colour_(colour) {
    SetRect(rect);
    SetFlags(flags, true);
  }
  VisualSize CalcSize(std::int32_t, std::int32_t) override { return natural_; }
  void PaintSelf(platform::DC& dc) override {
    if (colour_) dc.FillRect(GetClientRect(), colour_);
  }

 private:
  VisualSize natural_;
  std::uint32_t colour_;
};

// A parent of a given view type holding its children in a list.
class Typed final : public CPaintObject {
 public:
  explicit Typed(std::int32_t type) : type_(type) {}
  ~Typed() override { DeleteOwnedChildren(); }
  std::int32_t GetViewType() override { return type_; }
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }

 private:
  std::int32_t type_;
  std::list<CVisualOb*> children_;
};

// A window object whose window is made when it is shown, inside its owning window's.
class ChildWindow final : public CWndOb {
 public:
  explicit ChildWindow(RECT rect) { SetRect(rect); }
  VisualSize CalcSize(std::int32_t, std::int32_t) override {
    return {GetRect().right - GetRect().left, GetRect().bottom - GetRect().top};
  }
  void Show() override {
    CVisualOb::Show();
    if (!Wnd()) CreateWnd();
  }
  const platform::HeadlessWindow& Headless() {
    return static_cast<const platform::HeadlessWindow&>(*Wnd());
  }
};

// A module that records being opened.
class OpenCounter final : public CUG {
 public:
  void Open() override { ++opened; }
  int opened = 0;
};

// Records what a structure tells its observers.
class Listener final : public Notifiable {
 public:
  void OnNotify(Notifier*, std::int32_t code, std::int32_t data) override {
    if (code == visual_code::kPanelShift) shifts.push_back(UnpackDelta(data));
  }
  std::vector<POINT> shifts;
};

// The plug-in's top view (type 128) over a headless host window, a panel view in it, and a
// sub-structure's group on the panel inside its panel frame, as the panel builders nest them.
struct Panel {
  static constexpr std::int32_t kWidth = 320, kHeight = 200;
  static constexpr RECT kFrameRect{40, 24, 40, 24};  // placed at its corner, sized by the layout

  Panel() {
    view.SetRect({0, 0, kWidth, kHeight});
    view.SetHostWindow(&host);
    panel = new CMyView(nullptr);
    view.AddOwnedChild(panel);
    group = new control_group_auto_size(&structure, control_group_auto_size::kUnplaced,
                                        control_group_auto_size::kUnplaced);
    frame = new control_frame_grab(nullptr, kFrameRect);
    frame->AddOwnedChild(group);
    panel->AddOwnedChild(frame);
    // Controls in their panel frames, as the module builders add them: the frames are at
    // (20, 30, 60, 50) and (100, 40, 140, 90) in the group's content coordinates.
    a = new Sized({}, {24, 4}, 0, 0x3070C0);
    b = new Sized({}, {24, 34}, 0, 0xC05030);
    fa = new control_frame_grab(nullptr, {28, 38, 52, 42});
    fb = new control_frame_grab(nullptr, {108, 48, 132, 82});
    fa->AddOwnedChild(a);
    fb->AddOwnedChild(b);
    group->AddOwnedChild(fa);
    group->AddOwnedChild(fb);
    group->ControlsOnParentIn().SetFromText(u"1");
  }
  void Show() { view.Show(); }
  platform::HeadlessWindow& Window() { return static_cast<platform::HeadlessWindow&>(*view.Wnd()); }
  const platform::Surface& Repaint() {
    Window().InvalidateAll(false);
    Window().Pump();
    return Window().Pixels();
  }
  RECT GroupOnPanel() {
    return platform::OffsetRect(group->GetRect(), frame->GetRect().left, frame->GetRect().top);
  }

  platform::WindowHandler nobody;
  platform::HeadlessWindow host{nullptr, {0, 0, kWidth, kHeight}, nobody};
  CContainer structure;
  CQuillonViewVST view;
  CMyView* panel = nullptr;
  control_frame_grab* frame = nullptr;
  control_group_auto_size* group = nullptr;
  control_frame_grab* fa = nullptr;
  control_frame_grab* fb = nullptr;
  Sized* a = nullptr;
  Sized* b = nullptr;
};

TEST(FramesTest, BordersAndPanelFramesSizeAndPlaceTheirChild) {
  struct Case {
    const char* what;
    bool frame;           // a panel frame, else a border
    std::uint32_t flags;  // the border's; the child's for a frame
    VisualSize natural;
    RECT stored;  // the module's panel rect (frames)
    VisualSize want;
    RECT childAt;  // after SetRect at (10, 20) with the wanted size
  };
  const Case cases[] = {
      {"border 0x20: inset 3", false, 0x20, {100, 50}, {}, {106, 56}, {3, 3, 103, 53}},
      {"border 0x2: inset 3", false, 0x2, {100, 50}, {}, {106, 56}, {3, 3, 103, 53}},
      {"plain border: inset 1", false, 0, {100, 50}, {}, {102, 52}, {1, 1, 101, 51}},
      {"frame: 8 on every side", true, 0, {200, 100}, {}, {216, 116}, {8, 8, 208, 108}},
      {"frame, child keeps its width: the module's",
       true,
       0x2,
       {200, 100},
       {0, 0, 300, 40},
       {316, 116},
       {8, 8, 308, 108}},
      {"frame, child keeps its height: the module's",
       true,
       0x20,
       {200, 100},
       {0, 0, 300, 40},
       {216, 56},
       {8, 8, 208, 48}},
      {"frame, stored rect empty: natural",
       true,
       0x22,
       {200, 100},
       {},
       {216, 116},
       {8, 8, 208, 108}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CContainer module;
    module.SetRect(kPanelView, c.stored);
    Typed parent(kPanelView);
    CPaintObject* outer = nullptr;
    if (c.frame) {
      outer = new control_frame_grab(&module, {});
    } else {
      outer = new CBorder();
      outer->SetFlags(c.flags, true);
    }
    parent.AddOwnedChild(outer);
    auto* child = new Sized({}, c.natural, c.frame ? c.flags : 0);
    outer->AddOwnedChild(child);
    EXPECT_EQ(outer->CalcSize(20000, 20000), c.want);
    outer->SetRect({10, 20, 10 + c.want.cx, 20 + c.want.cy});
    EXPECT_EQ(child->GetRect(), c.childAt);
  }
  // Without a child, from the margins alone.
  EXPECT_EQ(control_frame_grab(nullptr, {}).CalcSize(500, 500), (VisualSize{16, 16}));
  EXPECT_EQ(CBorder().CalcSize(500, 500), (VisualSize{2, 2}));
}

TEST(FramesTest, APanelFrameFitsItsChildOrOnlyGrowsToAChildThatKeepsItsSize) {
  for (const bool keeps : {false, true}) {
    SCOPED_TRACE(keeps ? "keeps its size" : "natural");
    Typed parent(kPanelView);
    // The frame takes its rect inflated by the margin.
    auto* frame = new control_frame_grab(nullptr, {100, 100, 200, 150});
    EXPECT_EQ(frame->GetRect(), (RECT{92, 92, 208, 158}));
    parent.AddOwnedChild(frame);
    auto* child = new Sized({8, 8, 108, 58}, {100, 50}, keeps ? vflag::kKeepWidth : 0);
    frame->AddOwnedChild(child);
    child->SetRect({8, 8, 48, 88});  // narrower and taller
    const RECT want = keeps ? RECT{92, 92, 208, 188} : RECT{92, 92, 148, 188};
    EXPECT_EQ(frame->GetRect(), want);
    // Never hit itself: a point on its margin finds nothing, one on the child finds the child.
    EXPECT_EQ(frame->FindObjectAt(2, 2), nullptr);
    child->Show();
    frame->Show();
    EXPECT_EQ(frame->FindObjectAt(20, 20), child);
    frame->SetSelected(true);
    EXPECT_TRUE(child->IsSelected());
  }
}

TEST(FramesTest, TheBevelIsShadowRightAndBelowAndLightLeftAndAbove) {
  CContainer module;
  module.SetRect(kStructureView, {0, 0, 40, 20});
  Typed view(kStructureView);
  auto* frame = new Ctl_Wnd(&module, {0, 0, 40, 20});
  view.AddOwnedChild(frame);
  platform::Surface s(40, 20);
  s.Fill(0x123456);
  platform::DC dc(s);
  frame->Paint(dc);
  using namespace frame_colour;
  // The shadow line runs (39, 0) -> (39, 19) -> (0, 19), its last point left out; the light one
  // (0, 19) -> (0, 0) -> (39, 0), likewise.
  struct Pixel {
    std::int32_t x, y;
    std::uint32_t colour;
  };
  for (const Pixel p :
       {Pixel{39, 0, kButtonShadow}, Pixel{39, 10, kButtonShadow}, Pixel{39, 19, kButtonShadow},
        Pixel{1, 19, kButtonShadow}, Pixel{20, 19, kButtonShadow}, Pixel{0, 19, kBevelLight},
        Pixel{0, 10, kBevelLight}, Pixel{0, 0, kBevelLight}, Pixel{38, 0, kBevelLight},
        Pixel{1, 1, kButtonFace}, Pixel{38, 18, kButtonFace}})
    EXPECT_EQ(s.Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(FramesTest, AStructureViewFrameKeepsItsRectInItsModuleAndOpensItOnADoubleClick) {
  OpenCounter module;
  module.SetSelected(true, false);
  Typed view(kStructureView);
  auto* frame = new Ctl_Wnd(&module, {5, 5, 50, 30});
  EXPECT_TRUE(frame->IsSelected());
  view.AddOwnedChild(frame);
  frame->SetRect({10, 20, 110, 60});
  EXPECT_EQ(module.GetRect(kStructureView), (RECT{10, 20, 110, 60}));
  // The module moved by someone else (notice 35): the frame follows.
  module.SetRect(kStructureView, {30, 40, 130, 80});
  EXPECT_EQ(frame->GetRect(), (RECT{30, 40, 130, 80}));
  EXPECT_EQ(frame->PaintRect(), (RECT{30, 40, 130, 80}));
  EXPECT_EQ(frame->GetHintText(), u"");
  frame->HandleLButtonDblClk(0, 3, 3);
  EXPECT_EQ(module.opened, 1);
}

TEST(FramesTest, ASubStructurePanelSizesToItsMembersLessTheirFrameMarginsAndFollowsThem) {
  Panel p;
  p.Show();
  // Union (20, 30, 140, 90) less 8 on each side.
  EXPECT_EQ(p.group->GetScrollOffset(), (POINT{28, 38}));
  EXPECT_EQ(p.group->GetRect(), (RECT{8, 8, 8 + 104, 8 + 44}));
  EXPECT_EQ(p.frame->GetRect(), (RECT{32, 16, 32 + 120, 16 + 60}));
  // A member moves out to the right and down: the group and its frame grow with it.
  p.fb->SetRect({150, 60, 190, 110});
  EXPECT_EQ(p.group->GetRect(), (RECT{8, 8, 8 + 154, 8 + 64}));
  EXPECT_EQ(p.frame->GetRect(), (RECT{32, 16, 32 + 170, 16 + 80}));
  // One leaves: the other alone is the content.
  p.group->DeleteChild(p.fb);
  EXPECT_EQ(p.group->GetRect(), (RECT{8, 8, 8 + 24, 8 + 4}));
  EXPECT_EQ(p.group->GetScrollOffset(), (POINT{28, 38}));
}

TEST(FramesTest, AFramedPanelShowsEachMemberWhereItsRectsPutIt) {
  Panel p;
  auto* border = new CBorder();
  border->SetFlags(0x20, true);
  border->AddOwnedChild(new Sized({}, {60, 30}, 0, 0x40A040));
  p.panel->AddOwnedChild(border);
  border->SetRect({220, 120, 286, 156});
  p.Show();
  const platform::Surface& s = p.Repaint();
  ASSERT_EQ(platform::WritePng(s, QUILLON_PANEL_PNG_DIR "/framed_panel.png"), "");
  // Content point (x, y) of the group is at its panel corner + (x, y) - scroll origin.
  const RECT g = p.GroupOnPanel();
  const POINT o = p.group->GetScrollOffset();
  auto at = [&](std::int32_t x, std::int32_t y) {
    return s.Pixel(g.left + x - o.x, g.top + y - o.y);
  };
  EXPECT_EQ(at(28, 38), 0x3070C0u);  // a's control: its frame's rect less 8
  EXPECT_EQ(at(51, 41), 0x3070C0u);
  EXPECT_EQ(at(108, 48), 0xC05030u);  // b's
  EXPECT_EQ(at(131, 81), 0xC05030u);
  // Frames draw nothing: the panel's background.
  auto backdrop = [&](std::int32_t x, std::int32_t y) {
    return DefaultBackdrop(g.left + x - o.x, g.top + y - o.y);
  };
  EXPECT_EQ(at(52, 41), backdrop(52, 41));
  EXPECT_EQ(at(70, 45), backdrop(70, 45));
  // The group's corner is a's control's corner, its far corner b's.
  EXPECT_EQ(s.Pixel(g.left, g.top), 0x3070C0u);
  EXPECT_EQ(s.Pixel(g.right - 1, g.bottom - 1), 0xC05030u);
  EXPECT_EQ(s.Pixel(g.left - 1, g.top), DefaultBackdrop(g.left - 1, g.top));
  // The border: its bevel on its rect's edges, its child inset by 3.
  EXPECT_EQ(s.Pixel(285, 120), frame_colour::kButtonShadow);
  EXPECT_EQ(s.Pixel(220, 155), frame_colour::kBevelLight);
  EXPECT_EQ(s.Pixel(223, 123), 0x40A040u);
  EXPECT_EQ(s.Pixel(282, 152), 0x40A040u);
  EXPECT_EQ(s.Pixel(222, 122), DefaultBackdrop(222, 122));
}

TEST(FramesTest, TurningControlsOnParentOffSendsTheWindowsAwayAndStopsPaintAndHits) {
  Panel p;
  auto* child = new ChildWindow({60, 45, 90, 65});
  p.group->AddOwnedChild(child);
  p.Show();
  const RECT home = child->Headless().RectInParent();
  const RECT g = p.GroupOnPanel();
  const POINT o = p.group->GetScrollOffset();
  EXPECT_EQ(home, platform::OffsetRect(RECT{60, 45, 90, 65}, g.left - o.x, g.top - o.y));
  const POINT onA{g.left + 40 - o.x, g.top + 39 - o.y};
  ASSERT_EQ(p.view.FindObjectAt(onA.x, onA.y), p.a);

  p.group->ControlsOnParentIn().SetFromText(u"0");
  EXPECT_FALSE(p.group->IsShown());
  EXPECT_EQ(child->Headless().RectInParent(), platform::OffsetRect(home, 10000, 10000));
  EXPECT_NE(p.view.FindObjectAt(onA.x, onA.y), p.a);
  EXPECT_EQ(p.Repaint().Pixel(onA.x, onA.y), DefaultBackdrop(onA.x, onA.y));

  p.group->ControlsOnParentIn().SetFromText(u"1");
  EXPECT_TRUE(p.group->IsShown());
  EXPECT_EQ(child->Headless().RectInParent(), home);
  EXPECT_EQ(p.view.FindObjectAt(onA.x, onA.y), p.a);
  EXPECT_EQ(p.Repaint().Pixel(onA.x, onA.y), 0x3070C0u);
}

TEST(FramesTest, VisibilityFollowsTheViewTypeAndThePins) {
  struct Case {
    const char* what;
    std::int32_t viewType;
    bool outputFollowed;
    bool out, onModule, onParent;
    bool shown;
  };
  const Case cases[] = {
      {"panel: input pin on", kPanelView, false, false, false, true, true},
      {"panel: input pin off", kPanelView, false, true, true, false, false},
      {"panel: a followed output wins over the input", kPanelView, true, false, true, true, false},
      {"panel: followed output on", kPanelView, true, true, false, false, true},
      {"structure view: controls on module", kStructureView, false, false, true, false, true},
      {"structure view: not on module", kStructureView, false, true, false, true, false},
      {"another view type", 512, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Typed parent(c.viewType);
    auto* group = new control_group_auto_size(nullptr, 0, 0);
    parent.AddOwnedChild(group);
    GuiPinIn<bool> follower;
    if (c.outputFollowed) follower.Attach(&group->ControlsOnParentOut());
    group->ControlsOnParentOut().SetValueQuiet(c.out);
    group->ControlsOnModule().SetFromText(c.onModule ? u"1" : u"0");
    group->ControlsOnParentIn().SetFromText(c.onParent ? u"1" : u"0");
    group->UpdateShown();
    EXPECT_EQ(group->IsShown(), c.shown);
    if (c.outputFollowed) follower.Detach();
  }
}

TEST(FramesTest, TheOutputPinStoresTheStructuresPanelOption) {
  Panel p;
  p.Show();
  GuiPinIn<bool> follower;
  follower.Attach(&p.group->ControlsOnParentOut());
  p.group->ControlsOnParentOut().SetValue(true, nullptr);
  EXPECT_TRUE(p.structure.GetControlsOnParentOption());
  EXPECT_TRUE(p.group->IsShown());
  p.group->ControlsOnParentOut().SetValue(false, nullptr);
  EXPECT_FALSE(p.structure.GetControlsOnParentOption());
  EXPECT_FALSE(p.group->IsShown());
  follower.Detach();
}

TEST(FramesTest, TheFirstLayoutStoresThePanelOriginAndALaterOneMovesThePanelBack) {
  Panel p;
  Listener listener;
  p.structure.Attach(&listener);
  p.Show();
  // The content's (0, 0) on the panel: the group's corner less its scroll origin.
  const RECT g = p.GroupOnPanel();
  const POINT first{g.left - 28, g.top - 38};
  EXPECT_EQ(p.structure.GetPanelOrigin(), first);
  EXPECT_EQ(p.group->StoredOrigin(), first);
  EXPECT_TRUE(listener.shifts.empty());

  // The frame is put elsewhere; the next layout brings it back and tells the other views.
  const RECT home = p.frame->GetRect();
  p.frame->MoveBy(24, 16);
  p.group->UpdateLayout();
  EXPECT_EQ(p.frame->GetRect(), home);
  EXPECT_THAT(listener.shifts, ::testing::ElementsAre(POINT{-24, -16}));
  EXPECT_EQ(p.structure.GetPanelOrigin(), first);
  EXPECT_EQ(p.group->GetScrollOffset(), (POINT{28, 38}));
  p.structure.Detach(&listener);
}

TEST(FramesTest, AnotherViewOfTheStructureScrollsByTheShiftItHears) {
  CContainer structure;
  Typed panel(kPanelView);
  auto* group = new control_group_auto_size(&structure, 0, 0);
  panel.AddOwnedChild(group);
  group->AddOwnedChild(new Sized({20, 30, 60, 50}, {40, 20}));
  group->Show();
  const POINT before = group->GetScrollOffset();
  structure.NotifyChange(visual_code::kPanelShift, PackDelta({-24, 16}));
  EXPECT_EQ(group->GetScrollOffset(), (POINT{before.x - 24, before.y + 16}));
  // Deltas beyond 16 bits are clamped, never wrapped.
  EXPECT_EQ(UnpackDelta(PackDelta({-70000, 70000})), (POINT{-32768, 32767}));
}

TEST(FramesTest, TheContainerGuiModuleIsTheAutoSizingGroup) {
  Module_Info* type = ModuleFactory::Instance().FindInfo(u"Container");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->GetGuiFactory(), nullptr);
  std::unique_ptr<CVisualOb> made(type->GetGuiFactory()(*type));
  auto* group = dynamic_cast<control_group_auto_size*>(made.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->StoredOrigin(), (POINT{0, 0}));
  EXPECT_EQ(group->PinCount(), 4);
  EXPECT_EQ(group->GetViewType(), kPanelView);
}

}  // namespace frames_test
}  // namespace
}  // namespace quillon::test
