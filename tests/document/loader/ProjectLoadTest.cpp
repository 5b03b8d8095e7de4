// Whole projects of the test writer, loaded through the real classes: child order, module types
// and pins rebound to the registered types, handles registered, parameters connected, and the
// file-version gates of the records around each gate.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "document/plugs/CPlug4.h"
#include "document/wires/CLine2.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/ModuleFactory.h"
#include "tests/document/loader/ProjectFixture.h"

namespace quillon::test {
namespace {

// Root: Source -> Thru -> Sink, stored in that order, then the two wires.
struct Chain {
  explicit Chain(std::int32_t version) : r(version) {
    auto& source = r.Type(u"Doc Source", 0x1100, SourcePins());
    auto& thru = r.Type(u"Doc Thru", 0x1100, ThruPins());
    auto& sink = r.Type(u"Doc Sink", 0x1100, SinkPins());
    root = &r.Structure(u"Main", 10);
    a = &r.Module(source, u"A", 11);
    b = &r.Module(thru, u"B", 12);
    c = &r.Module(sink, u"C", 13);
    w1 = r.Wire(*a->plugs[0], *b->plugs[0], 14);
    w2 = r.Wire(*b->plugs[1], *c->plugs[0], 15);
    for (const ArchiveObject* child : {a->record, b->record, c->record, w1, w2})
      r.AddChild(*root, child);
  }
  DocumentRecords r;
  ModuleRecord* root;
  ModuleRecord *a, *b, *c;
  ArchiveObject *w1, *w2;
};

std::vector<std::u16string> ChildTitles(CContainer& structure) {
  std::vector<std::u16string> titles;
  for (CDocOb* child : structure.GetChildren())
    if (auto* wire = dynamic_cast<CLine2*>(child))
      titles.push_back(u"W" + wire->GetFrom()->GetOwner()->GetTitle());  // named after its source
    else
      titles.push_back(child->GetTitle());
  return titles;
}

TEST(ProjectLoad, ModulesStandBeforeWiresInReverseFileOrder) {
  Chain chain(kCurrentFileVersion);
  ProjectFixture f;
  f.Load(chain.r.WriteTree(*chain.root), kCurrentFileVersion);
  EXPECT_EQ(ChildTitles(f.Root()), (std::vector<std::u16string>{u"C", u"B", u"A", u"WA", u"WB"}));
  EXPECT_EQ(LoadingFileVersion(), kCurrentFileVersion);
}

TEST(ProjectLoad, TypesAndPinsAreTheRegisteredOnesAndHandlesAreRegistered) {
  Chain chain(kCurrentFileVersion);
  ProjectFixture f;
  const std::size_t keptAside = ModuleFactory::Instance().ProjectTypes().size();
  f.Load(chain.r.WriteTree(*chain.root), kCurrentFileVersion);
  CUG* b = f.Find(u"B");
  ASSERT_NE(b, nullptr);
  Module_Info* registered = ModuleFactory::Instance().FindInfo(u"Doc Thru");
  EXPECT_EQ(b->GetModuleType(), registered);
  ASSERT_EQ(b->Plugs().size(), 2u);
  for (std::int32_t i = 0; i < 2; ++i)
    EXPECT_EQ(static_cast<CPlug4*>(b->Plugs()[i])->Innermost(), registered->FindPlug(i)) << i;
  // The project's copies of registered types are gone after the load.
  EXPECT_EQ(ModuleFactory::Instance().ProjectTypes().size(), keptAside);
  for (std::int32_t handle : {10, 11, 12, 13, 14, 15})
    EXPECT_NE(f.document.registry.Find(handle), nullptr) << handle;
  EXPECT_EQ(f.document.registry.Find(12), b);
  EXPECT_NE(f.Root().GetPatchManager(), nullptr);  // the root makes its own
  EXPECT_EQ(b->GetPatchManager(), f.Root().GetPatchManager());
}

TEST(ProjectLoad, WiresJoinThePlugsThatListThem) {
  Chain chain(kCurrentFileVersion);
  ProjectFixture f;
  f.Load(chain.r.WriteTree(*chain.root), kCurrentFileVersion);
  IPlug* out = f.Find(u"A")->Plugs()[0];
  IPlug* in = f.Find(u"B")->Plugs()[0];
  ASSERT_EQ(out->GetLineCount(), 1);
  EXPECT_EQ(out->GetLines().front()->GetTo(), in);
  EXPECT_TRUE(in->IsConnectedTo(out));
  EXPECT_EQ(out->GetOwner(), f.Find(u"A"));
  EXPECT_EQ(f.Find(u"B")->GetParent(), &f.Root());
}

TEST(ProjectLoad, EveryModuleFindsOrMakesItsParametersInItsStructuresPatchManager) {
  DocumentRecords r(kCurrentFileVersion);
  auto& knob =
      r.Type(u"Doc Knob", 0x1100, {{u"Level", 0, 6, 0x10000, u"5"}, {u"Out", 1, 5, 0, u"0"}});
  auto& root = r.Structure(u"Main", 10);
  auto& k1 = r.Module(knob, u"K1", 11);
  auto& k2 = r.Module(knob, u"K2", 12);
  r.AddChild(root, k1.record);
  r.AddChild(root, k2.record);
  ProjectFixture f;
  f.Load(r.WriteTree(root), kCurrentFileVersion);
  auto* manager = dynamic_cast<PatchManagerStandIn*>(f.Root().GetPatchManager());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->structure, &f.Root());
  for (const char16_t* title : {u"K1", u"K2"})
    EXPECT_NE(manager->FindParameter(*f.Find(title), 0), nullptr);
  EXPECT_EQ(manager->parameters.size(), 2u);
}

TEST(ProjectLoad, AnOldPanelTakesItsClientRectangleFromItsExtentWithinInt32) {
  const std::pair<std::array<std::int32_t, 4>, platform::RECT> cases[] = {
      {{30, 30, 530, 330}, {0, 0, 482, 282}},
      {{INT32_MIN, 0, INT32_MAX, 10}, {0, 0, INT32_MAX, -8}},  // a damaged extent saturates
      {{INT32_MAX, INT32_MAX, INT32_MIN, 0}, {0, 0, INT32_MIN, INT32_MIN}},
  };
  for (const auto& [extent, client] : cases) {
    Chain chain(118799);
    std::copy(extent.begin(), extent.end(), chain.root->panelExtent);
    ProjectFixture f;
    f.Load(chain.r.WriteTree(*chain.root), 118799);
    EXPECT_EQ(f.Root().GetPanelClientRect(), client);
  }
}

// One table per record gate: the versions on both sides of each gate load the same tree.
TEST(ProjectLoad, EveryVersionGateAroundTheRecordsLoads) {
  for (std::int32_t version :
       {95320,  95321,  110000, 110001, 111340, 111341, 118000, 118799, 118800, 118899, 118900,
        118999, 119000, 119079, 119080, 120240, 120241, 120259, 120260, 120549, 120550, 120960}) {
    Chain chain(version);
    ProjectFixture f;
    ASSERT_NO_THROW(f.Load(chain.r.WriteTree(*chain.root), version)) << version;
    EXPECT_EQ(ChildTitles(f.Root()), (std::vector<std::u16string>{u"C", u"B", u"A", u"WA", u"WB"}))
        << version;
    EXPECT_EQ(f.Find(u"A")->Plugs()[0]->GetLineCount(), 1) << version;
  }
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

TEST(ProjectLoad, AStructureHoldingAPatchAutomatorOwnsItsPatchMemory) {
  DocumentRecords r(kCurrentFileVersion);
  auto& root = r.Structure(u"Main", 1);
  auto& top = r.Structure(u"Top", 2);
  auto& plain = r.Structure(u"Plain", 3);
  auto& automator = r.Module(r.PatchAutomatorType(), u"Automator", 4, "CUG2");
  r.AddChild(top, automator.record);
  r.AddChild(root, top.record);
  r.AddChild(root, plain.record);
  ProjectFixture f;
  f.Load(r.WriteTree(root), kCurrentFileVersion);
  auto* topStructure = dynamic_cast<CContainer*>(f.Find(u"Top"));
  auto* plainStructure = dynamic_cast<CContainer*>(f.Find(u"Plain"));
  ASSERT_TRUE(topStructure && plainStructure);
  EXPECT_TRUE(topStructure->HasPatchAutomator());
  EXPECT_NE(topStructure->GetPatchManager(), f.Root().GetPatchManager());
  EXPECT_EQ(plainStructure->GetPatchManager(), f.Root().GetPatchManager());
  EXPECT_EQ(f.Find(u"Automator")->Plugs().size(), 22u);  // every GUI plug found its pin
  EXPECT_NE(f.document.registry.Find(4), nullptr);
  f.tree = ProjectTree();
  EXPECT_EQ(f.document.registry.Size(), 0u);  // nested objects leave the registry too
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

// A stored pin the registered type lacks stays as stored, and its description outlives the
// project's copy of the type, which the registry drops (the sanitizer build checks the reads).
TEST(ProjectLoad, APinItsTypeLacksKeepsItsStoredDescription) {
  ProjectFixture f;
  f.Load(PinTheTypeLacksProject(), kCurrentFileVersion);
  ModuleFactory::Instance().PruneProjectModuleInfos();
  CUG* l = f.Find(u"L");
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Plugs().size(), 3u);
  Module_Info* registered = ModuleFactory::Instance().FindInfo(u"Doc Thru");
  EXPECT_EQ(static_cast<CPlug4*>(l->Plugs()[0])->Innermost(), registered->FindPlug(0));
  IPlug* extra = l->Plugs()[2];
  EXPECT_EQ(extra->GetName(), u"Extra");
  EXPECT_EQ(extra->GetDirection(), 1);
  EXPECT_EQ(extra->GetDefault(), u"3");
  f.Start();
  f.Run(2);  // the extra pin has a DSP pin of its own and carries nothing
}

// Sink "C" hears on both inputs a module whose type makes no DSP object. Its inputs have samples
// (their defaults; this fixture has no default setter, so the shared zeros) and it is reported.
TEST(ProjectLoad, AnInputWhoseSourceMakesNoDspObjectStillHasSamples) {
  DocumentRecords r(kCurrentFileVersion);
  auto& unbuilt = r.Type(u"Doc Not Built", 0x100, SourcePins());
  auto& sinkType = r.Type(u"Doc Sink", 0x1100, SinkPins());
  auto& root = r.Structure(u"Main", 10);
  auto& u = r.Module(unbuilt, u"U", 11);
  auto& c = r.Module(sinkType, u"C", 12);
  for (const ArchiveObject* child : {u.record, c.record, r.Wire(*u.plugs[0], *c.plugs[0], 13),
                                     r.Wire(*u.plugs[0], *c.plugs[1], 14)})
    r.AddChild(root, child);
  ProjectFixture f;
  f.Load(r.WriteTree(root), kCurrentFileVersion);
  f.Start();
  f.Run(2);
  EXPECT_EQ(f.Find(u"U")->GetDspObject(), nullptr);
  auto* sink = f.Dsp<DocSink>(u"C");
  ASSERT_NE(sink, nullptr);
  ASSERT_FALSE(sink->heard[0].empty());
  EXPECT_TRUE(sink->Plug(0)->GetSamplePtr() != nullptr && sink->Plug(1)->GetSamplePtr() != nullptr);
  EXPECT_EQ(sink->heard[0], std::vector<float>(sink->heard[0].size(), 0.0f));
}

}  // namespace
}  // namespace quillon::test
