// The module view builders on the structure view and the panel, through the real document
// classes: frames, titles, which module types show where, and a module rebuilt by notice 25
// keeping its place among the view's children.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/docob/ModuleTypeLink.h"
#include "document/modules/CDrumSeq.h"
#include "document/structure/CContainer.h"
#include "document/features/GuiFeatureTypes.h"
#include "document/plugs/IPlug.h"
#include "panel/build/ConnectGuiPins.h"
#include "panel/build/GuiPinMap.h"
#include "panel/controls/labels/CUGWndTitle.h"
#include "panel/controls/programbox/ProgramBox.h"
#include "panel/controls/slider/Ctl_Slider.h"
#include "panel/controls/text/ctl_step_seq.h"
#include "panel/frames/Ctl_Wnd.h"
#include "panel/frames/control_frame_grab.h"
#include "panel/groups/CGroup.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/views/CMyView.h"
#include "panel/views/CQuillonViewBase.h"
#include "plugin/services/Services.h"
#include "registry/ModuleFactory.h"

namespace quillon::test {
namespace {
namespace module_views_test {

template <class T>
void Collect(CVisualOb& root, std::vector<T*>& out) {
  if (auto* found = dynamic_cast<T*>(&root)) out.push_back(found);
  auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) Collect(*it->Current(), out);
}

template <class T>
T* FindIn(CVisualOb& root) {
  std::vector<T*> found;
  Collect(root, found);
  return found.empty() ? nullptr : found.front();
}

// A structure holding three GUI modules of the structure view (type flags 0x100), titled A, B
// and C, each with a handle and a structure-view rectangle.
struct ThreeModules {
  CContainer structure;
  std::vector<CUG*> modules;
  ThreeModules() {
    for (int i = 0; i < 3; ++i) {
      auto* module =
          dynamic_cast<CUG*>(ModuleFactory::Instance().CreateDocumentObject(u"Bools to List"));
      EXPECT_NE(module, nullptr);
      module->SetTitle(std::u16string(1, static_cast<char16_t>(u'A' + i)));
      module->SetHandle(100 + i);
      module->SetRect(kStructureView, {10 + 100 * i, 20, 90 + 100 * i, 60});
      structure.AddChild(module);
      modules.push_back(module);
    }
  }
};

// Module flags are read through the registry's link, which each test leaves as it found it.
class ModuleViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { WireServices(); }
  void TearDown() override { SetModuleTypeLink(nullptr); }
};

TEST_F(ModuleViewsTest, TheStructureViewFramesEveryModuleWithItsTitleAndThePanelShowsNone) {
  ThreeModules three;
  CQuillonViewBase structureView(kStructureView);
  three.structure.ShowInView(&structureView);
  std::vector<Ctl_Wnd*> frames;
  Collect(structureView, frames);
  ASSERT_EQ(frames.size(), 3u);
  for (Ctl_Wnd* frame : frames) {
    auto* module = dynamic_cast<CUG*>(frame->GetModel());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(frame->GetRect(), module->GetRect(kStructureView));
    auto* title = FindIn<CUGWndTitle>(*frame);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), module->GetTitle());
    EXPECT_EQ(title->StyleName(), u"control_label");
    EXPECT_TRUE(module->IsAttached(title)) << "the title follows the module";
  }
  // A title change reaches the label.
  three.modules[1]->SetTitle(u"Renamed");
  std::vector<CUGWndTitle*> titles;
  Collect(structureView, titles);
  EXPECT_EQ(std::count_if(titles.begin(), titles.end(),
                          [](CUGWndTitle* t) { return t->Text() == u"Renamed"; }),
            1);

  CQuillonViewBase panel(kPanelView);
  panel.SetFlags(vflag::kNoScrollWindow, true);
  three.structure.ShowInView(&panel);
  EXPECT_EQ(FindIn<control_frame_grab>(panel), nullptr) << "types without flag 0x80";
  EXPECT_EQ(FindIn<CUGWndTitle>(panel), nullptr);
  ASSERT_NE(FindIn<CMyView>(panel), nullptr);
}

TEST_F(ModuleViewsTest, NoticesAddAModuleAndRebuildOneInItsPlace) {
  ThreeModules three;
  CQuillonViewBase structureView(kStructureView);
  three.structure.ShowInView(&structureView);
  auto* view = FindIn<CMyView>(structureView);
  ASSERT_NE(view, nullptr);
  auto order = [&] {
    std::u16string titles;
    auto it = view->CreateChildIterator();
    for (it->First(); !it->IsDone(); it->Next())
      titles += dynamic_cast<CUG*>(it->Current()->GetModel())->GetTitle();
    return titles;
  };
  const std::u16string before = order();
  ASSERT_EQ(before.size(), 3u);

  // 25 for the middle module: its frame is made anew where the old one stood.
  std::vector<Ctl_Wnd*> old;
  Collect(*view, old);
  three.structure.NotifyChange(docob_code::kChildPlugsChanged, three.modules[1]->GetHandle());
  EXPECT_EQ(order(), before);
  std::vector<Ctl_Wnd*> rebuilt;
  Collect(*view, rebuilt);
  ASSERT_EQ(rebuilt.size(), 3u);
  EXPECT_EQ(structureView.GuiPins().Entries().size(), 0u) << "GUI modules place no GUI view";

  // 17: a module added to the open structure gets its frame.
  auto* added =
      dynamic_cast<CUG*>(ModuleFactory::Instance().CreateDocumentObject(u"Bools to List"));
  ASSERT_NE(added, nullptr);
  added->SetTitle(u"D");
  added->SetHandle(200);
  added->SetRect(kStructureView, {10, 100, 90, 140});
  three.structure.AddChild(added);
  EXPECT_EQ(order().size(), 4u);
  EXPECT_NE(order().find(u'D'), std::u16string::npos);

  // 18: it goes again.
  three.structure.NotifyChange(18, added->GetHandle());
  EXPECT_EQ(order().find(u'D'), std::u16string::npos);
}

// On the panel a module with a "Show Title On Panel" pin keeps a title row: its title while the
// pin's default is "1", a blank label while it is "0"; either way its controls sit below it.
TEST_F(ModuleViewsTest, APanelFrameShowsTheTitleOrABlankAsTheModuleAsks) {
  for (const char16_t* shown : {u"1", u"0"}) {
    CContainer structure;
    Module_Info* type = ModuleFactory::Instance().FindInfo(u"Slider");
    ASSERT_NE(type, nullptr);
    auto* slider = new Ctl_Slider(type);
    slider->SetTitle(u"Level");
    slider->SetRect(kPanelView, {40, 30, 90, 130});
    slider->FindPlugByName(u"Show Title On Panel")->SetDefault(shown);
    structure.AddChild(slider);
    CQuillonViewBase panel(kPanelView);
    panel.SetFlags(vflag::kNoScrollWindow, true);
    structure.ShowInView(&panel);
    auto* frame = FindIn<control_frame_grab>(panel);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetRect(), (platform::RECT{32, 22, 98, 138})) << "8 pixels around";
    auto* group = FindIn<CGroupStack>(*frame);
    ASSERT_NE(group, nullptr);
    auto first = group->CreateChildIterator();
    first->First();
    auto* label = dynamic_cast<CMyTextLabel*>(first->Current());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), std::u16string(shown) == u"1" ? u"Level" : u"   ");
    EXPECT_EQ(dynamic_cast<CUGWndTitle*>(label) != nullptr, std::u16string(shown) == u"1");
    EXPECT_TRUE(label->TestFlags(vflag::kNoHitTest)) << "presses reach the controls";
    panel.Hide();
  }
}

// A drum sequencer on the panel shows its face, the group that keeps the sequencer's place and
// follows it; the structure view frames it with its title as any module.
TEST_F(ModuleViewsTest, ASequencerShowsItsFaceOnThePanel) {
  CContainer structure;
  auto* sequencer = new CDrumSeq;
  sequencer->SetModuleType(ModuleFactory::Instance().FindInfo(u"Drum Sequencer"));
  ASSERT_NE(sequencer->GetModuleType(), nullptr);
  sequencer->SetTitle(u"Drums");
  sequencer->SetRect(kPanelView, {20, 30, 220, 130});
  structure.AddChild(sequencer);
  CQuillonViewBase panel(kPanelView);
  panel.SetFlags(vflag::kNoScrollWindow, true);
  structure.ShowInView(&panel);
  auto* face = FindIn<ctl_step_seq>(panel);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetModel(), sequencer);
  EXPECT_EQ(face->Kind(), sequencer->FaceStyle());
  EXPECT_NE(FindIn<control_frame_grab>(panel), nullptr);
  panel.Hide();
  CQuillonViewBase structureView(kStructureView);
  structureView.SetFlags(vflag::kNoScrollWindow, true);
  structure.ShowInView(&structureView);
  EXPECT_EQ(FindIn<ctl_step_seq>(structureView), nullptr);
  structureView.Hide();
}

// A placed module's 32-bit GUI pins joined to the 16-bit enum values of document modules: an
// input follows an enum value through a converter, an output feeds an enum control's splitter;
// both ways.
TEST_F(ModuleViewsTest, PlacedPinsJoinEnumValuesOfDocumentModulesBothWays) {
  CContainer structure;
  auto make = [&](const char16_t* id) {
    auto* module = dynamic_cast<CUG*>(ModuleFactory::Instance().CreateDocumentObject(id));
    EXPECT_NE(module, nullptr);
    module->SetHandle(static_cast<std::int32_t>(300 + structure.GetChildren().size()));
    structure.AddChild(module);
    return module;
  };
  // "Value (List)" of the first is an enum input, of the second an enum output.
  CUG* reader = make(u"Sdk2 Enum To IntText");
  CUG* writer = make(u"Sdk2 IntText to Enum");
  CUG* source = make(u"List To Bools");  // "Value": an enum value it holds
  CUG* sink = make(u"Bools to List");    // "Value": an enum control it owns
  IPlug* readerIn = reader->FindPlugByName(u"Value (List)");
  IPlug* writerOut = writer->FindPlugByName(u"Value (List)");
  ASSERT_NE(readerIn, nullptr);
  ASSERT_NE(writerOut, nullptr);
  structure.AddLine(source->FindPlugByName(u"Value"), readerIn);
  structure.AddLine(writerOut, sink->FindPlugByName(u"Value"));
  for (CDocOb* child : structure.GetChildren()) child->ConnectParameters(true);
  auto* held = dynamic_cast<EnumVariable*>(
      static_cast<generic_feature*>(source->FindPlugByName(u"Value")->GetGuiVariable()));
  auto* owned = dynamic_cast<EnumControl*>(
      static_cast<generic_control*>(sink->FindPlugByName(u"Value")->GetGuiControl()));
  ASSERT_NE(held, nullptr);
  ASSERT_NE(owned, nullptr);

  // The two modules as if placed on a panel, each with its pin at the plug's index.
  HasGuiPins readerView, writerView;
  GuiPinIn<std::int32_t> in;
  GuiPinOut<std::int32_t> out;
  in.Connect(readerView, readerIn->GetPinIndex(), nullptr);
  out.Connect(writerView, writerOut->GetPinIndex(), nullptr);
  GuiPinMap view;
  {
    GuiPinMap local;
    local.Add(reader->GetHandle(), *reader, readerView);
    local.Add(writer->GetHandle(), *writer, writerView);
    view.Merge(local);
    ConnectGuiPins(local, view);
  }

  held->SetValue(3, nullptr);
  EXPECT_EQ(in.GetValue(), 3) << "the enum's value reaches the 32-bit input";
  auto* followed = dynamic_cast<variable_base<std::int32_t, MetaData_none>*>(in.GetFeature());
  ASSERT_NE(followed, nullptr);
  followed->SetValue(5, &in);
  EXPECT_EQ(held->GetValue(), 5) << "and the input's write reaches the enum";

  out.SetValue(2, nullptr);
  EXPECT_EQ(owned->GetValue(), 2) << "the output drives the enum control";
  owned->SetValue(4);
  EXPECT_EQ(out.GetValue(), 4) << "and the control's write reaches the output";
  view.Clear();  // the splitter goes before the pins it follows
}

// A sub-structure whose controls are not shown on the structure view shows its program box there
// when it has a patch automator of its own, and nothing when it has none.
TEST_F(ModuleViewsTest, ASubStructureWithPatchAutomationShowsItsProgramBoxOnTheStructureView) {
  CContainer outer;
  auto make = [](const std::u16string& id) {
    return dynamic_cast<CUG*>(ModuleFactory::Instance().CreateDocumentObject(id));
  };
  auto* withPrograms = dynamic_cast<CContainer*>(make(u"Container"));
  auto* without = dynamic_cast<CContainer*>(make(u"Container"));
  ASSERT_TRUE(withPrograms && without);
  CUG* automator = make(u"QN Patch Automator");
  ASSERT_NE(automator, nullptr);
  withPrograms->AddChild(automator);
  withPrograms->SetRect(kStructureView, {10, 10, 150, 70});
  without->SetRect(kStructureView, {200, 10, 340, 70});
  outer.AddChild(withPrograms);
  outer.AddChild(without);
  ASSERT_TRUE(withPrograms->HasPatchAutomator());

  CQuillonViewBase structureView(kStructureView);
  outer.ShowInView(&structureView);
  std::vector<ProgramBox*> boxes;
  Collect(structureView, boxes);
  ASSERT_EQ(boxes.size(), 1u);
  CVisualOb* frame = boxes[0]->GetParent();
  while (frame && !dynamic_cast<Ctl_Wnd*>(frame)) frame = frame->GetParent();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetModel(), withPrograms);
}

}  // namespace module_views_test
}  // namespace
}  // namespace quillon::test
