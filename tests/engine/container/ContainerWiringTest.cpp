/*
 * Builds small patches with ContainerFixture and checks what becomes of their wires: in the plug
 * connections, in the ranks the modules get and in the samples a sink hears. The adder tests look
 * at connections right after Wire, because an adder is in place by then, while the tests of
 * boundary pins and ranks call Start first. Run then processes blocks, and the samples a sink
 * recorded confirm that the signal took the path the pointers describe.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/module/FeedbackTrace.h"
#include "engine/module/PlugConnection.h"
#include "engine/container/ug_adder2.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test {
namespace {

// Gives null for no wire as well as for several, so a match with a plug also proves that the input
// has exactly one wire.
UPlug* SourceOf(const UPlug* input) {
  return input->connections.size() == 1 ? input->connections[0]->from : nullptr;
}

TEST(ContainerWiringTest, WiresIntoOneAudioInputAreSummedThroughOneAdder) {
  ContainerFixture f;
  auto& a = f.Source(0.1f);
  auto& b = f.Source(0.2f);
  auto& c = f.Source(0.4f);
  auto& sink = f.Sink();
  f.Wire(a, 0, sink, 0);
  f.Wire(b, 0, sink, 0);

  auto adders = f.Modules<ug_adder2>(*f.top);
  ASSERT_EQ(adders.size(), 1u);
  ug_adder2& adder = *adders[0];
  EXPECT_EQ(SourceOf(adder.Plug(1)), b.Plug(0));  // the new source first
  // The wire from a stood on the sink until b arrived; it now ends at the adder, and the sink's
  // single wire comes from the adder's output.
  EXPECT_EQ(SourceOf(adder.Plug(2)), a.Plug(0));
  EXPECT_EQ(SourceOf(sink.Plug(0)), adder.Plug(0));
  EXPECT_EQ(sink.Plug(0)->proxy, adder.Plug(1));

  f.Wire(c, 0, sink, 0);
  EXPECT_EQ(f.Modules<ug_adder2>(*f.top).size(), 1u);
  // Three wires fill plugs 1 to 3, plug 0 being the output. The count is asserted because plug 3
  // is read next.
  ASSERT_EQ(adder.InputCount(), 3);
  EXPECT_EQ(SourceOf(adder.Plug(3)), c.Plug(0));

  f.Start();
  f.Run(2);
  ASSERT_EQ(sink.heard[0].size(), 2u * kTestBlock);
  // 0.1 + 0.2 + 0.4 = 0.7, compared with a small tolerance because float sums round differently
  // depending on the order of adding.
  EXPECT_THAT(sink.heard[0], testing::Each(testing::FloatEq(0.7f)));
}

TEST(ContainerWiringTest, OnlyAudioInputsGetAnAdder) {
  struct Case {
    const char* what;
    std::int32_t out;
    std::int32_t in;
  };
  // MIDI inputs merge any number of wires; a control input (which the editor never wires twice)
  // takes the second wire side by side rather than losing either.
  for (const Case& c : {Case{"MIDI", 1, 0}, Case{"float", 3, 2}}) {
    SCOPED_TRACE(c.what);
    ContainerFixture f;
    auto& first = f.Make<TestMidi>(u"Test MIDI");
    auto& second = f.Make<TestMidi>(u"Test MIDI");
    auto& target = f.Make<TestMidi>(u"Test MIDI");
    f.Wire(first, c.out, target, c.in);
    f.Wire(second, c.out, target, c.in);
    EXPECT_TRUE(f.Modules<ug_adder2>(*f.top).empty());
    ASSERT_EQ(target.Plug(c.in)->connections.size(), 2u);
    // Wires stay in order of arrival here, whereas the adder above has the newer source first.
    EXPECT_EQ(target.Plug(c.in)->connections[0]->from, first.Plug(c.out));
    EXPECT_EQ(target.Plug(c.in)->connections[1]->from, second.Plug(c.out));
  }
}

TEST(ContainerWiringTest, BoundaryPinsLeaveTheSignalPath) {
  ContainerFixture f;
  auto& source = f.Source(0.3f);
  auto& sink = f.Sink();
  ug_container& inner = f.Nested(1, 1);
  // The io module is the inner face of the container's pins: what enters inner at pin 0 comes out
  // at io pin 0, and what reaches io pin 1 leaves at inner pin 1.
  ug_base& io = f.IoModuleOf(inner);
  auto& thru = f.Thru(&inner);
  f.Wire(source, 0, inner, 0);
  f.Wire(io, 0, thru, 0);
  f.Wire(thru, 1, io, 1);
  f.Wire(inner, 1, sink, 0);

  f.Start();
  // The four wires have become two, source to thru and thru to sink, so neither the container nor
  // its io module is left between them.
  EXPECT_EQ(SourceOf(thru.Plug(0)), source.Plug(0));
  EXPECT_EQ(SourceOf(sink.Plug(0)), thru.Plug(1));
  for (const auto& pin : inner.Plugs()) EXPECT_TRUE(pin->connections.empty());
  for (const auto& pin : io.Plugs()) EXPECT_TRUE(pin->connections.empty());

  f.Run(1);
  EXPECT_EQ(sink.heard[0], std::vector<float>(kTestBlock, 0.3f));
}

// Made sinks first and through a nested structure and an adder: ranks and the run follow the
// wires all the same.
TEST(ContainerWiringTest, EveryDriverRunsBeforeWhatItDrives) {
  ContainerFixture f;
  auto& sink = f.Sink();
  ug_container& inner = f.Nested(1, 1);
  auto& late = f.Thru(&inner);
  auto& early = f.Thru();
  auto& a = f.Source(0.1f);
  auto& b = f.Source(0.2f);
  f.Wire(a, 0, early, 0);
  f.Wire(early, 1, inner, 0);
  f.Wire(f.IoModuleOf(inner), 0, late, 0);
  f.Wire(late, 1, f.IoModuleOf(inner), 1);
  f.Wire(inner, 1, sink, 0);
  f.Wire(b, 0, sink, 0);

  f.Start();
  std::vector<ug_base*> all;
  f.top->CollectAllModules(all);
  for (ug_base* m : all) {
    for (const auto& pin : m->Plugs()) {
      if (!pin->IsOutput()) continue;
      for (const PlugConnection* wire : pin->connections) {
        // A higher rank runs earlier, so the module at the sending end of a wire must rank
        // strictly above its receiver.
        EXPECT_GT(m->SortOrder(), wire->to->owner->SortOrder());
      }
    }
  }

  f.Run(1);
  EXPECT_LT(a.firstRun, early.firstRun);
  EXPECT_LT(early.firstRun, late.firstRun);
  EXPECT_LT(late.firstRun, sink.firstRun);
  // a and b are not compared with each other, as neither feeds the other.
  EXPECT_LT(b.firstRun, sink.firstRun);
  EXPECT_FLOAT_EQ(sink.heard[0].back(), 0.3f);
}

TEST(ContainerWiringTest, LoopIsThrownAsFeedbackTraceOfItsWires) {
  ContainerFixture f;
  auto& a = f.Thru();
  auto& b = f.Thru();
  f.Wire(a, 1, b, 0);
  f.Wire(b, 1, a, 0);
  PlugConnection* ab = b.Plug(0)->connections.at(0);
  PlugConnection* ba = a.Plug(0)->connections.at(0);
  try {
    f.top->BuildAndSort();
    FAIL() << "no loop reported";
  } catch (const FeedbackTrace& trace) {
    EXPECT_EQ(trace.kind, FeedbackTrace::kFeedbackLoop);
    // The walk goes from a to b and meets a again over ba, so the closing wire comes first and the
    // path back to the start follows.
    EXPECT_EQ(trace.connections, (std::vector<PlugConnection*>{ba, ab}));
  }
}

}  // namespace
}  // namespace quillon::test
