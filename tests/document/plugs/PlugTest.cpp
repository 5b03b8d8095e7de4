// Plugs of modules made from registered types, in a structure of a fake document: spare plugs
// of auto-duplicating pins, boundary plugs pairing across a structure, plug order, and the
// description chain with its own defaults and names.
#include <gtest/gtest.h>

#include "document/docob/RegistryModuleTypeLink.h"
#include "document/features/GuiFeatureTypes.h"
#include "document/plugs/GuiPlugValues.h"
#include "document/plugs/CPlugIO4.h"
#include "document/plugs/PlugDecorators.h"
#include "document/structure/CContainer.h"
#include "document/wires/CLine2.h"
#include "engine/module/ModuleClass.h"
#include "engine/module/PinDatatype.h"
#include "registry/ModuleFactory.h"
#include "tests/document/PatchManagerStandIn.h"
#include "tests/document/loader/ProjectFixture.h"

namespace quillon::test {
namespace {

// The lookup result is dereferenced at once, so the id must be one that a registration has already
// put in the factory.
Module_Info& TypeOf(std::u16string_view id) { return *ModuleFactory::Instance().FindInfo(id); }

// GUI pins of every holder kind, with defaults and metadata of their own.
class DocGuiHolders final : public ug_base {
 public:
  // The tests reach these pins by position, from 0 for Mode to 6 for Follow, so a pin inserted
  // anywhere but at the end shifts the indices they use.
  void ListInterface(PinList& pins) override {
    constexpr PinFlags kGui = PinFlag::gui;
    pins.EnumOut(u"Mode").Default(u"2").List(u"Low=0,Mid=1,High=2").Flags(kGui);
    pins.TextOut(u"File").Default(u"take.wav").List(u"wav").Filename().Flags(kGui);
    pins.FloatOut(u"Amount").Default(u"0.25").Flags(kGui);
    pins.BoolOut(u"On").Default(u"1").Flags(kGui);
    pins.IntOut(u"Count").Default(u"7").Flags(kGui);
    pins.DoubleOut(u"Precise").Default(u"1").Flags(kGui);
    pins.FloatIn(u"Follow").Default(u"0").Flags(kGui);
  }
};
QUILLON_REGISTER_MODULE(DocGuiHolders, u"Doc Gui Holders", 0, 0, ModuleFlag::onStructure);

// Each test gets a fresh fake document and a root structure that belongs to no other structure.
// Modules are placed in root through Add, which looks the type up by its registered id.
class Plugs : public ::testing::Test {
 protected:
  Plugs() {
    InstallRegistryModuleTypeLink();
    root.SetDocument(&document);
  }
  // T must be a class the created object really has: the cast result is dereferenced on return
  // without a check. The module joins root before the caller sees it, so it can be wired straight
  // away.
  template <class T = CUG>
  T& Add(std::u16string_view id) {
    auto* made = dynamic_cast<T*>(TypeOf(id).CreateDocumentObject());
    root.AddChild(made);
    return *made;
  }
  // Counts the plugs that are still spare. The tests expect 1 both before and after wiring,
  // because a spare that gets used is replaced by a new one.
  static std::int32_t Spares(CUG& module) {
    std::int32_t n = 0;
    for (IPlug* plug : module.Plugs()) n += plug->IsSpare() ? 1 : 0;
    return n;
  }

  // Declared before root, so it is constructed first and destroyed last. Root is given its address
  // and must not outlive it.
  FakeDocument document;
  CContainer root{&TypeOf(u"Container")};
};

// Follows the plug count of one auto-duplicating pin through a wire's life: 2 plugs at first, 3
// once the spare is taken and replaced, and 2 again after the wire is deleted, with exactly one
// spare at each count taken.
TEST_F(Plugs, WiringTheSpareMakesTheNextOneAndUnwiringRemovesTheWiredPlug) {
  CUG& source = Add(u"Doc Source");
  CUG& spread = Add(u"Doc Spread");
  ASSERT_EQ(spread.Plugs().size(), 2u);
  CLine2* wire = root.AddLine(source.Plugs()[0], spread.Plugs()[0]);
  EXPECT_EQ(spread.Plugs().size(), 3u);
  EXPECT_EQ(Spares(spread), 1);
  // Taken from the wire rather than by index, because AddLine has just changed the plug list of
  // the module.
  IPlug* wired = wire->GetTo();
  EXPECT_EQ(wired->GetOwner(), &spread);
  EXPECT_EQ(wired->GetName(), u"Out");  // renamed after the plug it meets
  EXPECT_EQ(wire->GetFrom(), source.Plugs()[0]);
  // Deleting the wire also removes the plug it occupied, so neither wire nor wired is used after
  // this line. The source's plug stays, with its line count back at 0.
  wire->Delete();
  EXPECT_EQ(spread.Plugs().size(), 2u);
  EXPECT_EQ(Spares(spread), 1);
  EXPECT_EQ(source.Plugs()[0]->GetLineCount(), 0);
}

TEST_F(Plugs, AWireFromAnInputToAnOutputStartsAtTheOutput) {
  CUG& source = Add(u"Doc Source");
  CUG& sink = Add(u"Doc Sink");
  // The ends are passed the wrong way round on purpose: the input comes first, yet the finished
  // wire must report the output as its start.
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
  // The pointer found before wiring is still the one to ask: the spare itself turned into the
  // wired plug, while a new plug took over as spare. Its direction and datatype come from the
  // audio output it met.
  auto* outside = dynamic_cast<CPlugIO4*>(spare);
  EXPECT_EQ(outside->GetDirection(), kDirIn);
  EXPECT_EQ(outside->GetDatatype(), kDtAudio);
  // The partner sits on an IO module inside the structure and faces the other way: an input seen
  // from outside is an output seen from inside. Both plugs carry the name of the source's plug,
  // and each of the two modules has one spare left.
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
  // Counted after wiring, so the figure includes both the wired plug and the spare that replaced
  // it. Deleting the IO module must therefore lower it by exactly one.
  const std::size_t plugs = inner.Plugs().size();
  // The wiring has already made the IO module for this side, so the call finds that one. If it had
  // created another, deleting it would leave the wired plug in place and the counts below would
  // fail.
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
  // Wiring the first plug left a new spare behind, and this search must return that spare rather
  // than the wired plug. The id tells them apart: the wired one has 0, the spare still has -1
  // until its own wire gives it 1.
  IPlug* second = knobs.FindPlugByDirectionAndType(1, 6, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetParameterId(), -1);
  root.AddLine(second, sink.Plugs()[1]);
  EXPECT_EQ(second->GetParameterId(), 1);
  EXPECT_NE(manager->FindParameter(knobs, 1), nullptr);
  EXPECT_EQ(manager->automated, (std::vector<IPlug*>{first, second}));
}

// The value holders the GUI-side decorator makes for a module that names none: outputs a value
// of their datatype starting from the plug's default (an enum with its list, a text with its
// file extension), inputs a control; a double has none. Wired, the input follows the output.
TEST_F(Plugs, GuiPlugsGetValueHoldersCarryingTheirDefaultsAndMetadata) {
  CUG& module = Add(u"Doc Gui Holders");
  module.ConnectParameters(true);
  // The holder is first cast to generic_feature, and the dynamic_casts below then check its
  // concrete class. A plug without a holder gives null, which passes through the static_cast
  // unchanged.
  auto valueOf = [&](std::size_t i) {
    return static_cast<generic_feature*>(module.Plugs()[i]->GetGuiVariable());
  };
  auto* mode = dynamic_cast<EnumVariable*>(valueOf(0));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetValue(), 2);
  EXPECT_EQ(mode->GetMetaData().GetEnumList(), u"Low=0,Mid=1,High=2");
  auto* file = dynamic_cast<TextVariable*>(valueOf(1));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetValue(), u"take.wav");
  EXPECT_EQ(file->GetMetaData().GetFileExtension(), u"wav");
  auto* amount = dynamic_cast<FloatVariable*>(valueOf(2));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->GetValue(), 0.25f);
  ASSERT_NE(dynamic_cast<BoolVariable*>(valueOf(3)), nullptr);
  EXPECT_TRUE(dynamic_cast<BoolVariable*>(valueOf(3))->GetValue());
  ASSERT_NE(dynamic_cast<IntVariable*>(valueOf(4)), nullptr);
  EXPECT_EQ(dynamic_cast<IntVariable*>(valueOf(4))->GetValue(), 7);
  EXPECT_EQ(valueOf(5), nullptr) << "a double has no holder";
  EXPECT_EQ(module.Plugs()[5]->GetGuiControl(), nullptr);
  EXPECT_EQ(valueOf(6), nullptr) << "an input has a control, not a value";
  // Neither cast is checked at run time. They hold because pin 6 is declared as a float input, so
  // changing that pin's datatype means changing this cast too.
  auto* follow =
      static_cast<FloatControl*>(static_cast<generic_control*>(module.Plugs()[6]->GetGuiControl()));
  ASSERT_NE(follow, nullptr);

  // The plug answers its value and list from the holder.
  mode->EditMetaData([](MetaData_enum& m) { return m.SetEnumList(u"Low=0,High=2"); });
  // The changes are made on the holder and read back through the plug, which shows that the plug
  // keeps no copy of its own: after 0 is set here, its text is "0" and no longer the default "2".
  mode->SetValue(0, nullptr);
  EXPECT_EQ(module.Plugs()[0]->GetValueText(), u"0");
  EXPECT_EQ(module.Plugs()[0]->GetListText(), u"Low=0,High=2");
  amount->SetValue(0.5f, nullptr);
  EXPECT_EQ(module.Plugs()[2]->GetValueText(), u"0.5");
  EXPECT_EQ(module.Plugs()[1]->GetValueText(), u"take.wav");

  // The input takes over the current value, 0.5, as soon as the wire exists. The later change to
  // 0.75 reaches it with no further call on the wire or the input.
  root.AddLine(module.Plugs()[2], module.Plugs()[6]);
  EXPECT_EQ(follow->GetValue(), 0.5f);
  amount->SetValue(0.75f, nullptr);
  EXPECT_EQ(follow->GetValue(), 0.75f);
}

// What module code reads and writes of GUI plugs: numbers by datatype, texts, metadata; an input
// only while its control follows a value; a double never.
TEST_F(Plugs, ModuleCodeReachesGuiPlugsThroughTheirHolders) {
  CUG& module = Add(u"Doc Gui Holders");
  module.ConnectParameters(true);
  const auto& plugs = module.Plugs();
  std::int32_t integer = 0;
  float number = 0;
  ASSERT_TRUE(ReadGuiPlugNumber(*plugs[0], &integer));
  EXPECT_EQ(integer, 2);
  // The writer takes an integer and a float together, and the plug's datatype decides which one
  // counts. The enum here takes the 1 and ignores the float; the float plug below takes 0.75 and
  // ignores the 9.
  EXPECT_TRUE(WriteGuiPlugNumber(*plugs[0], 1, 0));
  EXPECT_EQ(plugs[0]->GetValueText(), u"1");
  ASSERT_TRUE(ReadGuiPlugNumber(*plugs[2], &number));
  EXPECT_EQ(number, 0.25f);
  EXPECT_TRUE(WriteGuiPlugNumber(*plugs[2], 9, 0.75f));
  EXPECT_EQ(plugs[2]->GetValueText(), u"0.75");
  EXPECT_TRUE(WriteGuiPlugNumber(*plugs[3], 0, 0));
  EXPECT_EQ(plugs[3]->GetValueText(), u"0");
  EXPECT_FALSE(WriteGuiPlugNumber(*plugs[1], 1, 1)) << "a text takes no number";
  EXPECT_FALSE(ReadGuiPlugNumber(*plugs[5], &number)) << "a double has no holder";

  std::u16string text;
  EXPECT_TRUE(WriteGuiPlugText(*plugs[1], u"other.wav"));
  ASSERT_TRUE(ReadGuiPlugText(*plugs[1], text));
  EXPECT_EQ(text, u"other.wav");
  ASSERT_TRUE(ReadGuiPlugText(*plugs[4], text));
  EXPECT_EQ(text, u"7");
  // Reading and writing are not symmetrical: an integer plug gives its value as text, here "7",
  // but refuses to be set from text.
  EXPECT_FALSE(WriteGuiPlugText(*plugs[4], u"8"));
  EXPECT_TRUE(WriteGuiPlugMetadata(*plugs[0], u"Off=0,On=1"));
  EXPECT_EQ(plugs[0]->GetListText(), u"Off=0,On=1");
  // What the metadata text means depends on the plug: for the enum above it replaced the item
  // list, while for this text plug it replaces the file extension.
  EXPECT_TRUE(WriteGuiPlugMetadata(*plugs[1], u"aif"));
  EXPECT_EQ(dynamic_cast<TextVariable*>(static_cast<generic_feature*>(plugs[1]->GetGuiVariable()))
                ->GetMetaData()
                .GetFileExtension(),
            u"aif");

  // The input: nothing until wired, then the value it follows, written upstream.
  EXPECT_FALSE(ReadGuiPlugNumber(*plugs[6], &number));
  EXPECT_FALSE(WriteGuiPlugNumber(*plugs[6], 0, 0.5f));
  // Wiring gives the input something to follow. It then reads 0.75, the value written to plug 2
  // earlier, and writing 0.125 to the input changes plug 2 itself.
  root.AddLine(plugs[2], plugs[6]);
  ASSERT_TRUE(ReadGuiPlugNumber(*plugs[6], &number));
  EXPECT_EQ(number, 0.75f);
  EXPECT_TRUE(WriteGuiPlugNumber(*plugs[6], 0, 0.125f));
  EXPECT_EQ(plugs[2]->GetValueText(), u"0.125");
}

TEST_F(Plugs, PlugOrderPutsOrdinaryBeforeIoAndGuiPinsFirstOnTypesNotBuiltIn) {
  auto& structure = Add<CContainer>(u"Container");  // not a built-in type: GUI pins first
  // Latches at the first IO plug. Any ordinary plug met after that breaks the order, wherever it
  // stands in the list.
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
  // Compared in both directions, because a strict ordering must not call each of two plugs less
  // than the other.
  EXPECT_TRUE(PlugLessThan(thru.Plugs()[0], thru.Plugs()[1]));
  EXPECT_FALSE(PlugLessThan(thru.Plugs()[1], thru.Plugs()[0]));
}

// Ranks from the top of a plug's chain down to its bottom.
std::vector<std::int32_t> ChainRanks(IPlug* plug) {
  // The walk begins at the plug's inner object, so the plug itself has no entry, and it ends at
  // the first null. A plug with nothing of its own gives just {100}.
  std::vector<std::int32_t> ranks;
  for (auto* d = static_cast<CPlug4*>(plug)->GetInner(); d; d = d->GetInner())
    ranks.push_back(d->GetRank());
  return ranks;
}

TEST_F(Plugs, OwnDefaultsComeAndGoWithTheirText) {
  CUG& thru = Add(u"Doc Thru");
  IPlug* in = thru.Plugs()[0];
  // "3" differs from the type's "0", so the plug gets a link of its own at rank 40 in front of the
  // one at rank 100. Setting "0" again removes that link instead of storing a text equal to the
  // type's.
  in->SetDefault(u"3");
  EXPECT_EQ(in->GetDefault(), u"3");
  EXPECT_EQ(ChainRanks(in), (std::vector<std::int32_t>{40, 100}));
  // Cleared by hand because the first SetDefault may have set it; only then does the flag show
  // whether the repeated call counts as a change.
  document.modified = false;
  in->SetDefault(u"3");
  EXPECT_FALSE(document.modified);  // the same text twice changes nothing
  in->SetDefault(u"0");             // the type's default again
  EXPECT_EQ(ChainRanks(in), (std::vector<std::int32_t>{100}));
  EXPECT_EQ(in->GetDefault(), u"0");
}

TEST_F(Plugs, TheChainIsOrderedByRankWhateverTheOrderOfCreation) {
  // Each round adds a new module, so both start from a bare chain. Name and default are set in
  // opposite orders, and the name's link at rank 20 must still end up before the default's at 40.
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
  // One entry only, from the second rename. The first was not held back for later: it changed the
  // plug without telling the observer.
  EXPECT_EQ(log, "10:0 ");
  EXPECT_EQ(in->GetName(), u"Late");
  // The observer and its log are locals, while the plug lives until the fixture is torn down, so
  // the observer has to be detached before the test returns.
  static_cast<CPlug4*>(in)->Detach(&observer);
}

}  // namespace
}  // namespace quillon::test
