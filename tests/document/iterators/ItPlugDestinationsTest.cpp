/*
 * Checks the iterator that lists the plugs at the far ends of a plug's wires. Graph owns the plugs
 * and lines and lists a wire at both its ends; Reached walks the iterator and joins the names in
 * the order found. A boundary plug is not a destination: the walk carries on with its partner's
 * wires, through as many pairs as follow, and has to end on circles and long chains too.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "document/iterators/it_plug_destinations.h"
#include "tests/support/PlugStub.h"

namespace quillon {
namespace {

class FakePlug : public test::PlugStub {
 public:
  explicit FakePlug(std::string name) : name(std::move(name)) {}
  const LineList& GetLines() const override { return lines; }
  std::string name;
  LineList lines;
};

class FakeIoPlug final : public FakePlug, public IPlugIO {
 public:
  using FakePlug::FakePlug;
  IPlug* GetPartner() const override { return partner; }
  // Null stands for an unpaired boundary, where the walk finds nothing further.
  IPlug* partner = nullptr;
};

class FakeLine final : public ILine {
 public:
  FakeLine(IPlug* from, IPlug* to) : from_(from), to_(to) {}
  IPlug* GetFrom() const override { return from_; }
  IPlug* GetTo() const override { return to_; }

 private:
  IPlug* from_;
  IPlug* to_;
};

// Plugs and wires of one test; a wire is listed by both its ends, as the plug documents do.
class Graph {
 public:
  FakePlug* Plug(std::string name) { return &plugs_.emplace_back(std::move(name)); }
  FakeIoPlug* IoPlug(std::string name) { return &ioPlugs_.emplace_back(std::move(name)); }
  static void Pair(FakeIoPlug* a, FakeIoPlug* b) { a->partner = b, b->partner = a; }
  void Wire(FakePlug* from, FakePlug* to) {
    ILine* line = &lines_.emplace_back(from, to);
    from->lines.push_back(line);
    // A wire back to its own plug is listed once, and one without a far end just at from.
    if (to && to != from) to->lines.push_back(line);
  }

 private:
  // The tests keep raw pointers to these elements. A deque leaves them in place when it grows at
  // the end, where a vector would move them.
  std::deque<FakePlug> plugs_;
  std::deque<FakeIoPlug> ioPlugs_;
  std::deque<FakeLine> lines_;
};

std::string Reached(IPlug* start) {
  std::string names;
  it_plug_destinations it(start);
  // The downcast below holds because Graph creates nothing but FakePlugs and types derived from
  // them.
  for (it.First(); !it.IsDone(); it.Next())
    names += static_cast<FakePlug*>(it.Current())->name + " ";
  return names;
}

TEST(ItPlugDestinationsTest, YieldsThePlugsAtTheOtherEndsInLineOrder) {
  Graph g;
  auto *out = g.Plug("out"), *in1 = g.Plug("in1"), *in2 = g.Plug("in2"), *lone = g.Plug("lone");
  g.Wire(out, in1);
  g.Wire(out, in2);
  EXPECT_EQ(Reached(out), "in1 in2 ");
  EXPECT_EQ(Reached(in2), "out ");  // from the driven end, the driver
  EXPECT_EQ(Reached(lone), "");
  EXPECT_EQ(Reached(nullptr), "");
}

TEST(ItPlugDestinationsTest, PassesThroughABoundaryPlugToItsPartnersWires) {
  Graph g;
  auto *out = g.Plug("out"), *x = g.Plug("x"), *y = g.Plug("y"), *after = g.Plug("after");
  auto *outer = g.IoPlug("outer"), *inner = g.IoPlug("inner");
  Graph::Pair(outer, inner);
  g.Wire(out, outer);
  g.Wire(out, after);
  g.Wire(inner, x);
  g.Wire(inner, y);
  // The partner's wires take the place of the boundary in out's line order, so x and y come before
  // after.
  EXPECT_EQ(Reached(out), "x y after ");
}

TEST(ItPlugDestinationsTest, BoundaryPlugWithoutPartnerLeadsNowhere) {
  Graph g;
  auto *out = g.Plug("out"), *z = g.Plug("z");
  auto* unpaired = g.IoPlug("unpaired");
  g.Wire(out, unpaired);
  EXPECT_EQ(Reached(out), "");
  g.Wire(out, z);
  EXPECT_EQ(Reached(out), "z ");
}

TEST(ItPlugDestinationsTest, CrossesNestedBoundariesDepthFirst) {
  Graph g;
  auto *out = g.Plug("out"), *x = g.Plug("x"), *y = g.Plug("y");
  auto *p1 = g.IoPlug("p1"), *q1 = g.IoPlug("q1"), *p2 = g.IoPlug("p2"), *q2 = g.IoPlug("q2");
  Graph::Pair(p1, q1);
  Graph::Pair(p2, q2);
  g.Wire(out, p1);
  g.Wire(q1, p2);
  g.Wire(q1, y);
  g.Wire(q2, x);
  // The walk goes from p1 over to q1, whose first wire leads to p2, over to q2 and on to x. Only
  // then does q1's second wire give y.
  EXPECT_EQ(Reached(out), "x y ");
}

TEST(ItPlugDestinationsTest, WireWithoutAnotherEndIsSkipped) {
  Graph g;
  auto *out = g.Plug("out"), *in = g.Plug("in");
  g.Wire(out, nullptr);
  g.Wire(out, in);
  EXPECT_EQ(Reached(out), "in ");
}

TEST(ItPlugDestinationsTest, BoundaryPairsLeadingInACircleEnd) {
  Graph g;
  auto *out = g.Plug("out"), *x = g.Plug("x");
  auto *p = g.IoPlug("p"), *q = g.IoPlug("q"), *r = g.IoPlug("r"), *s = g.IoPlug("s"),
       *t = g.IoPlug("t");
  Graph::Pair(p, q);
  Graph::Pair(r, s);
  // The path runs p, q, r, s, t and back to q. Its wires are not followed a second time, so the
  // walk returns to s and still finds x.
  t->partner = q;  // damaged: leads back into q's wires
  g.Wire(out, p);
  g.Wire(q, r);
  g.Wire(s, t);
  g.Wire(s, x);
  EXPECT_EQ(Reached(out), "x ");
}

TEST(ItPlugDestinationsTest, LongChainsOfBoundariesAreWalkedWithoutRecursion) {
  // Deep enough that a call per level could exhaust the stack.
  constexpr int kLevels = 50000;
  Graph g;
  auto *out = g.Plug("out"), *bottom = g.Plug("bottom");
  FakePlug* from = out;
  for (int i = 0; i < kLevels; ++i) {
    auto *outside = g.IoPlug("o"), *inside = g.IoPlug("i");
    Graph::Pair(outside, inside);
    g.Wire(from, outside);
    // The next wire starts at the inner plug, so each level lies behind the one before it.
    from = inside;
  }
  g.Wire(from, bottom);
  EXPECT_EQ(Reached(out), "bottom ");
}

}  // namespace
}  // namespace quillon
