// The DSP graph built from loaded projects runs under a real engine: wires connected in document
// order, execution order from the sort, a loop refused as a feedback path and the same loop
// through a feedback delay running.
#include <gtest/gtest.h>

#include "document/modules/SpecialModules.h"
#include "engine/feedback/ug_feedback_delay.h"
#include "engine/module/FeedbackTrace.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/document/loader/ProjectFixture.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kGraphVersion = kCurrentFileVersion;

// The module types the graphs are made of, added to the records on construction. The members refer
// to records held elsewhere, so the DocumentRecords object must outlive this one.
struct Types {
  explicit Types(DocumentRecords& r)
      : source(r.Type(u"Doc Source", 0x1100, SourcePins())),
        thru(r.Type(u"Doc Thru", 0x1100, ThruPins())),
        sink(r.Type(u"Doc Sink", 0x1100, SinkPins())) {}
  TypeRecord& source;
  TypeRecord& thru;
  TypeRecord& sink;
};

// Children are stored in the order listed, which becomes the document order; callers list modules
// before the wires that join them.
void AddAll(DocumentRecords& r, ModuleRecord& structure,
            std::initializer_list<const ArchiveObject*> children) {
  for (const ArchiveObject* child : children) r.AddChild(structure, child);
}

// The signal runs A to B to C while the file stores C, B, A, so the execution order can come out
// right only if the graph is sorted by its wires.
TEST(GraphBuild, AChainRunsInItsSignalOrder) {
  DocumentRecords r(kGraphVersion);
  Types t(r);
  auto& root = r.Structure(u"Main", 1);
  // Stored sink first, so that list order alone would run it first.
  auto& c = r.Module(t.sink, u"C", 4);
  auto& b = r.Module(t.thru, u"B", 3);
  auto& a = r.Module(t.source, u"A", 2);
  // The source has its output at plug 0; the thru has its input at 0 and its output at 1. Each
  // wire is given as output, input and its own handle.
  AddAll(r, root,
         {c.record, b.record, a.record, r.Wire(*a.plugs[0], *b.plugs[0], 5),
          r.Wire(*b.plugs[1], *c.plugs[0], 6)});
  ProjectFixture f;
  f.Load(r.WriteTree(root), kGraphVersion);
  f.Start();
  f.Run(2);
  auto* source = f.Dsp<DocSource>(u"A");
  auto* thru = f.Dsp<DocThru>(u"B");
  auto* sink = f.Dsp<DocSink>(u"C");
  ASSERT_TRUE(source && thru && sink);
  // The modules note when they first ran, so comparing the notes shows the sorted order directly,
  // where the audio alone could hide a block of delay.
  EXPECT_LT(source->firstRun, thru->firstRun);
  EXPECT_LT(thru->firstRun, sink->firstRun);
  // Two blocks were run, so the sink must have heard two blocks' worth of samples, with no block
  // skipped or run twice.
  ASSERT_EQ(sink->heard[0].size(), 2u * kDocBlock);
  EXPECT_FLOAT_EQ(sink->heard[0].back(), 0.5f);  // 0.25 doubled by the thru
  EXPECT_FLOAT_EQ(sink->heard[1].back(), 0.0f);  // unwired input: its default
  EXPECT_EQ(source->Handle(), 2);                // the twin answers to the document's handle
}

TEST(GraphBuild, TwoWiresIntoOneInputAreSummed) {
  DocumentRecords r(kGraphVersion);
  Types t(r);
  auto& root = r.Structure(u"Main", 1);
  auto& a = r.Module(t.source, u"A", 2);
  auto& b = r.Module(t.source, u"B", 3);
  auto& c = r.Module(t.sink, u"C", 4);
  // Both wires end at the sink's first input. Each source gives 0.25, so the sum is 0.5; if one
  // wire replaced the other, the sink would hear 0.25.
  AddAll(r, root,
         {a.record, b.record, c.record, r.Wire(*a.plugs[0], *c.plugs[0], 5),
          r.Wire(*b.plugs[0], *c.plugs[0], 6)});
  ProjectFixture f;
  f.Load(r.WriteTree(root), kGraphVersion);
  f.Start();
  f.Run(1);
  auto* sink = f.Dsp<DocSink>(u"C");
  ASSERT_FALSE(sink->heard[0].empty());
  EXPECT_FLOAT_EQ(sink->heard[0].back(), 0.5f);
}

TEST(GraphBuild, ALoopIsReportedAsAFeedbackPath) {
  DocumentRecords r(kGraphVersion);
  Types t(r);
  auto& root = r.Structure(u"Main", 1);
  auto& a = r.Module(t.thru, u"A", 2);
  auto& b = r.Module(t.thru, u"B", 3);
  // A feeds B and B feeds A, so neither can be placed before the other.
  AddAll(r, root,
         {a.record, b.record, r.Wire(*a.plugs[1], *b.plugs[0], 4),
          r.Wire(*b.plugs[1], *a.plugs[0], 5)});
  ProjectFixture f;
  f.Load(r.WriteTree(root), kGraphVersion);
  // Loading accepts the loop; the error comes from Start, where the graph is built and sorted. The
  // trace lists the two wires that close the loop.
  try {
    f.Start();
    FAIL() << "the loop was sorted";
  } catch (const FeedbackTrace& trace) {
    EXPECT_EQ(trace.kind, 1);
    EXPECT_EQ(trace.connections.size(), 2u);
  }
}

TEST(GraphBuild, ALoopThroughAFeedbackDelayRuns) {
  DocumentRecords r(kGraphVersion);
  Types t(r);
  // The feedback delay needs its own type record with three plugs: the input at 0, the audio
  // output at 1 and the delay time output at 2.
  auto& delay = r.Type(u"Feedback Delay", 0x1100,
                       {{u"Audio In", 0, 5, 0x200, u"0"},
                        {u"Audio Out", 1, 5, 0, u"0"},
                        {u"Delay Time Out", 1, 5, 0, u"0"}});
  auto& root = r.Structure(u"Main", 1);
  auto& a = r.Module(t.thru, u"A", 2);
  // The class name makes the loaded document object a CFeedbackDelay, which the cast further down
  // relies on.
  auto& d = r.Module(delay, u"D", 3, "CFeedbackDelay");
  auto& s = r.Module(t.sink, u"S", 4);
  // The loop is A to D and back to A, with a side branch from A to the sink. The delay splits into
  // an input side and an output side, so the sort meets no closed path.
  AddAll(r, root,
         {a.record, d.record, s.record, r.Wire(*a.plugs[1], *d.plugs[0], 5),
          r.Wire(*d.plugs[1], *a.plugs[0], 6), r.Wire(*a.plugs[1], *s.plugs[0], 7)});
  ProjectFixture f;
  f.Load(r.WriteTree(root), kGraphVersion);
  auto* document = dynamic_cast<CFeedbackDelay*>(f.Find(u"D"));
  ASSERT_NE(document, nullptr);
  ASSERT_NO_THROW(f.Start());
  // The output side exists only once the graph has been built, so it is checked after Start.
  EXPECT_NE(document->OutputSide(), nullptr);
  f.Run(2);
  EXPECT_EQ(f.Dsp<DocSink>(u"S")->heard[0].size(), 2u * kDocBlock);
  // The document object outlives the graph, so it has to drop its pointer to the output side along
  // with the DSP objects, or it would point at a twin that is gone.
  f.Root().ForgetDspObjects();
  EXPECT_EQ(document->OutputSide(), nullptr);  // gone with the graph
}

TEST(GraphBuild, ADisabledFeedbackDelayMakesNeitherSide) {
  DocumentRecords r(kGraphVersion);
  auto& delay = r.Type(u"Feedback Delay", 0x1100,
                       {{u"Audio In", 0, 5, 0x200, u"0"},
                        {u"Audio Out", 1, 5, 0, u"0"},
                        {u"Delay Time Out", 1, 5, 0, u"0"}});
  auto& root = r.Structure(u"Main", 1);
  auto& d = r.Module(delay, u"D", 3, "CFeedbackDelay");
  // The flag is set on the record before the tree is written, so the module is already disabled
  // when it loads.
  d.disabled = 1;
  r.AddChild(root, d.record);
  ProjectFixture f;
  f.Load(r.WriteTree(root), kGraphVersion);
  f.Start();
  auto* document = dynamic_cast<CFeedbackDelay*>(f.Find(u"D"));
  // Both pointers are checked because the delay has two DSP twins: leaving out the input side
  // alone would strand an output side with no partner.
  EXPECT_EQ(document->GetDspObject(), nullptr);
  EXPECT_EQ(document->OutputSide(), nullptr);
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

// Root: Source -> [S: IO in -> Thru -> IO out] -> Sink, S flattened into the root.
TEST(GraphBuild, ASubStructureIsFlattenedAndItsBoundaryCarriesTheSignal) {
  // The signal passes A, S's input, the IO module's output, B, the IO module's input, S's output
  // and C. Only A, B and C process audio; the plugs between them are the boundary of S.
  DocumentRecords r(kGraphVersion);
  Types t(r);
  auto& ioType = r.Type(u"IO Mod", 0x1106, {{u"Spare", 0, 5, 0x8004D, u"0"}});
  auto& root = r.Structure(u"Main", 1);
  auto& source = r.Module(t.source, u"A", 2);
  auto& sink = r.Module(t.sink, u"C", 3);
  auto& s = r.Structure(u"S", 4);
  auto& io = r.Module(ioType, u"IO", 5);
  auto& thru = r.Module(t.thru, u"B", 6);
  // Directions are mirrored across the boundary: an input on S (0) is an output on the IO module
  // (1), because what enters S from outside is what its inner modules receive.
  auto& sIn = r.AddIoPlug(s, 0, 5);
  auto& sOut = r.AddIoPlug(s, 1, 5);
  auto& ioOut = r.AddIoPlug(io, 1, 5);
  auto& ioIn = r.AddIoPlug(io, 0, 5);
  // Pairing joins the two faces of one boundary plug. Without it the wires inside S and those in
  // the root would have no connection to each other.
  DocumentRecords::Pair(sIn, ioOut);
  DocumentRecords::Pair(sOut, ioIn);
  AddAll(
      r, s,
      {io.record, thru.record, r.Wire(ioOut, *thru.plugs[0], 7), r.Wire(*thru.plugs[1], ioIn, 8)});
  // Wires in the root end at S's own plugs, while wires inside S end at the IO module's; no wire
  // crosses the boundary by itself.
  AddAll(r, root,
         {source.record, s.record, sink.record, r.Wire(*source.plugs[0], sIn, 9),
          r.Wire(sOut, *sink.plugs[0], 10)});
  ProjectFixture f;
  f.Load(r.WriteTree(root), kGraphVersion);
  auto* structure = dynamic_cast<CContainer*>(f.Find(u"S"));
  ASSERT_NE(structure, nullptr);
  // Checked before Start because inline expansion is what puts B into the same sort as A and C.
  EXPECT_TRUE(structure->CanExpandInline());
  f.Start();
  f.Run(2);
  auto* b = f.Dsp<DocThru>(u"B");
  auto* c = f.Dsp<DocSink>(u"C");
  ASSERT_TRUE(b && c);
  EXPECT_LT(f.Dsp<DocSource>(u"A")->firstRun, b->firstRun);
  EXPECT_LT(b->firstRun, c->firstRun);
  ASSERT_FALSE(c->heard[0].empty());
  // The source's 0.25 is doubled once by the thru inside S, so 0.5 shows that the signal crossed
  // both boundary plugs unchanged.
  EXPECT_FLOAT_EQ(c->heard[0].back(), 0.5f);
}

}  // namespace
}  // namespace quillon::test
