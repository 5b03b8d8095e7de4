// Plugs of modules made from registered types, in a structure of a fake document: spare plugs
// of auto-duplicating pins, boundary plugs pairing across a structure, plug order, and the
// description chain with its own defaults and names.
#include <gtest/gtest.h>

#include "document/docob/RegistryModuleTypeLink.h"
#include "document/plugs/CPlugIO4.h"
#include "document/plugs/PlugDecorators.h"
#include "document/structure/CContainer.h"
#include "document/wires/CLine2.h"
#include "engine/module/PinDatatype.h"
#include "registry/ModuleFactory.h"
#include "tests/document/PatchManagerStandIn.h"
#include "tests/document/loader/ProjectFixture.h"

namespace quillon::test {
namespace {

Module_Info& TypeOf(std::u16string_view id) { return *ModuleFactory::Instance().FindInfo(id); }

class Plugs : public ::testing::Test {
 protected:
  Plugs() {
    InstallRegistryModuleTypeLink();
    root.SetDocument(&document);
  }
  template <class T = CUG>
  T& Add(std::u16string_view id) {
    auto* made = dynamic_cast<T*>(TypeOf(id).CreateDocumentObject());
    root.AddChild(made);
    return *made;
  }
  static std::int32_t Spares(CUG& module) {
    std::int32_t n = 0;
    for (IPlug* plug : module.Plugs()) n += plug->IsSpare() ? 1 : 0;
    return n;
  }

  FakeDocument document;
  CContainer root{&TypeOf(u"Container")};
};

TEST_F(Plugs, WiringTheSpareMakesTheNextOneAndUnwiringRemovesTheWiredPlug) {
  CUG& source = Add(u"Doc Source");
  CUG& spread = Add(u"Doc Spread");
  ASSERT_EQ(spread.Plugs().size(), 2u);
  CLine2* wire = root.AddLine(source.Plugs()[0], spread.Plugs()[0]);
  EXPECT_EQ(spread.Plugs().size(), 3u);
  EXPECT_EQ(Spares(spread), 1);
  IPlug* wired = wire->GetTo();
  EXPECT_EQ(wired->GetOwner(), &spread);
  EXPECT_EQ(wired->GetName(), u"Out");  // renamed after the plug it meets
  EXPECT_EQ(wire->GetFrom(), source.Plugs()[0]);
  wire->Delete();
  EXPECT_EQ(spread.Plugs().size(), 2u);
  EXPECT_EQ(Spares(spread), 1);
  EXPECT_EQ(source.Plugs()[0]->GetLineCount(), 0);
}

TEST_F(Plugs, AWireFromAnInputToAnOutputStartsAtTheOutput) {
  CUG& source = Add(u"Doc Source");
  CUG& sink = Add(u"Doc Sink");
  CLine2* wire = root.AddLine(sink.Plugs()[0], source.Plugs()[0]);
  EXPECT_EQ(wire->GetFrom(), source.Plugs()[0]);
  EXPECT_EQ(wire->GetTo(), sink.Plugs()[0]);
}

TEST_F(Plugs, AStructurePlugWiredFromOutsidePairsWithItsIoModule) {
  CUG& source = Add(u"Doc Source");
  auto& inner = Add<CContainer>(u"Container");
  IPlug* spare = inner.FindSparePlug();
  ASSERT_NE(spare, nullptr);
  root.AddLine(source.Plugs()[0], spare);
  auto* outside = dynamic_cast<CPlugIO4*>(spare);
  EXPECT_EQ(outside->GetDirection(), kDirIn);
  EXPECT_EQ(outside->GetDatatype(), kDtAudio);
  CPlugIO4* partner = outside->Partner();
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->GetDirection(), kDirOut);
  EXPECT_EQ(partner->GetName(), outside->GetName());
  EXPECT_EQ(partner->GetName(), u"Out");
  EXPECT_TRUE(partner->GetOwner()->GetModuleFlags().Has(ModuleFlag::containerIo));
  EXPECT_EQ(partner->GetOwner()->GetParent(), &inner);
  EXPECT_EQ(Spares(inner), 1);
  EXPECT_EQ(Spares(*partner->GetOwner()), 1);
  // An IO plug that leads to no input has the neutral range.
  EXPECT_EQ(partner->GetRange(), (PinRange{10, 0, 10, 0}));
}

TEST_F(Plugs, DeletingTheIoModuleTakesThePairedPlugAndItsWireAlong) {
  CUG& source = Add(u"Doc Source");
  auto& inner = Add<CContainer>(u"Container");
  root.AddLine(source.Plugs()[0], inner.FindSparePlug());
  const std::size_t plugs = inner.Plugs().size();
  CUG* io = inner.FindOrCreateIoModule(1);
  ASSERT_NE(io, nullptr);
  io->Delete();
  EXPECT_EQ(inner.Plugs().size(), plugs - 1);
  EXPECT_EQ(Spares(inner), 1);
  EXPECT_EQ(source.Plugs()[0]->GetLineCount(), 0);
  EXPECT_EQ(root.GetChildren().size(), 2u);  // the wire left the structure
}

TEST_F(Plugs, EachWiredGuiParameterOutputBecomesAParameterOfItsOwn) {
  PatchManagerStandInScope patches;
  root.ConnectParameters(true);
  auto* manager = static_cast<PatchManagerStandIn*>(root.GetPatchManager());
  CUG& knobs = Add(u"Doc Gui Param");
  CUG& sink = Add(u"Doc Sink");
  knobs.ConnectParameters(true);
  ASSERT_EQ(knobs.Plugs().size(), 1u);
  EXPECT_EQ(knobs.Plugs()[0]->GetParameterId(), -1);  // the spare has none
  IPlug* first = knobs.Plugs()[0];
  root.AddLine(first, sink.Plugs()[0]);
  EXPECT_EQ(first->GetParameterId(), 0);
  IPlug* second = knobs.FindPlugByDirectionAndType(1, 6, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetParameterId(), -1);
  root.AddLine(second, sink.Plugs()[1]);
  EXPECT_EQ(second->GetParameterId(), 1);
  EXPECT_NE(manager->FindParameter(knobs, 1), nullptr);
  EXPECT_EQ(manager->automated, (std::vector<IPlug*>{first, second}));
}

TEST_F(Plugs, PlugOrderPutsOrdinaryBeforeIoAndGuiPinsFirstOnTypesNotBuiltIn) {
  auto& structure = Add<CContainer>(u"Container");  // not a built-in type: GUI pins first
  bool seenIo = false;
  for (IPlug* plug : structure.Plugs()) {
    if (plug->IsIoPlug())
      seenIo = true;
    else
      EXPECT_FALSE(seenIo) << "an ordinary plug after an IO plug";
  }
  ASSERT_GE(structure.Plugs().size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(structure.Plugs()[i]->IsGuiPin()) << i;
  EXPECT_TRUE(structure.Plugs().back()->IsIoPlug());
  CUG& thru = Add(u"Doc Thru");  // built in: by pin index
  EXPECT_TRUE(PlugLessThan(thru.Plugs()[0], thru.Plugs()[1]));
  EXPECT_FALSE(PlugLessThan(thru.Plugs()[1], thru.Plugs()[0]));
}

// Ranks from the top of a plug's chain down to its bottom.
std::vector<std::int32_t> ChainRanks(IPlug* plug) {
  std::vector<std::int32_t> ranks;
  for (auto* d = static_cast<CPlug4*>(plug)->GetInner(); d; d = d->GetInner())
    ranks.push_back(d->GetRank());
  return ranks;
}

TEST_F(Plugs, OwnDefaultsComeAndGoWithTheirText) {
  CUG& thru = Add(u"Doc Thru");
  IPlug* in = thru.Plugs()[0];
  in->SetDefault(u"3");
  EXPECT_EQ(in->GetDefault(), u"3");
  EXPECT_EQ(ChainRanks(in), (std::vector<std::int32_t>{40, 100}));
  document.modified = false;
  in->SetDefault(u"3");
  EXPECT_FALSE(document.modified);  // the same text twice changes nothing
  in->SetDefault(u"0");             // the type's default again
  EXPECT_EQ(ChainRanks(in), (std::vector<std::int32_t>{100}));
  EXPECT_EQ(in->GetDefault(), u"0");
}

TEST_F(Plugs, TheChainIsOrderedByRankWhateverTheOrderOfCreation) {
  for (bool nameFirst : {true, false}) {
    CUG& thru = Add(u"Doc Thru");
    IPlug* in = thru.Plugs()[0];
    if (nameFirst) in->SetName(u"Level");
    in->SetDefault(u"2");
    if (!nameFirst) in->SetName(u"Level");
    EXPECT_EQ(ChainRanks(in), (std::vector<std::int32_t>{20, 40, 100})) << nameFirst;
    EXPECT_EQ(in->GetName(), u"Level");
  }
}

TEST_F(Plugs, ARenameBeforeTheDocumentHasLoadedTellsNobody) {
  CUG& thru = Add(u"Doc Thru");
  IPlug* in = thru.Plugs()[0];
  std::string log;
  CodeLog observer(log);
  static_cast<CPlug4*>(in)->Attach(&observer);
  document.loaded = false;
  in->SetName(u"Early");
  EXPECT_EQ(log, "");
  document.loaded = true;
  in->SetName(u"Late");
  EXPECT_EQ(log, "10:0 ");
  EXPECT_EQ(in->GetName(), u"Late");
  static_cast<CPlug4*>(in)->Detach(&observer);
}

}  // namespace
}  // namespace quillon::test
