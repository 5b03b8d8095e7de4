// Wires: their bend points and routing mode by file version, and the bend points that follow a
// dragged module.
#include <gtest/gtest.h>

#include "document/wires/CLine2.h"
#include "tests/document/loader/ProjectFixture.h"

namespace quillon::test {
namespace {

struct WireCase {
  std::int32_t version;
  std::vector<std::pair<std::int32_t, std::int32_t>> points;  // as stored
  std::size_t pointsRead;
  std::int32_t routingMode;
};

TEST(Wire, BendPointsAndRoutingModeFollowTheFileVersion) {
  const WireCase cases[] = {
      {118899, {{1, 2}, {3, 4}}, 0, 1},  // no bend points stored yet
      {120000, {{1, 2}, {3, 4}}, 2, 0},  // points without a stored mode: 0
      {120000, {}, 0, 1},
      {120549, {{5, 6}}, 1, 0},
      {120550, {{5, 6}}, 1, 7},  // the stored mode
  };
  for (const WireCase& c : cases) {
    DocumentRecords r(c.version);
    auto& root = r.Structure(u"Main", 1);
    auto& a = r.Module(r.Type(u"Doc Source", 0x1100, SourcePins()), u"A", 2);
    auto& b = r.Module(r.Type(u"Doc Sink", 0x1100, SinkPins()), u"B", 3);
    for (const ArchiveObject* child :
         {a.record, b.record, r.Wire(*a.plugs[0], *b.plugs[0], 4, c.points, 7)})
      r.AddChild(root, child);
    ProjectFixture f;
    f.Load(r.WriteTree(root), c.version);
    auto* wire = dynamic_cast<CLine2*>(f.Root().GetChildren().back());
    ASSERT_NE(wire, nullptr) << c.version;
    EXPECT_EQ(wire->BendPoints().size(), c.pointsRead) << c.version;
    EXPECT_EQ(wire->RoutingMode(), c.routingMode) << c.version;
  }
}

TEST(Wire, DraggingOneEndsModuleMovesOnlyTheBendPointsNearIt) {
  DocumentRecords r(120960);
  auto& root = r.Structure(u"Main", 1);
  auto& a =
      r.Module(r.Type(u"Doc Source", 0x1100, SourcePins()), u"A", 2);  // rectangle (0, 0, 40, 30)
  auto& b = r.Module(r.Type(u"Doc Sink", 0x1100, SinkPins()), u"B", 3);
  for (const ArchiveObject* child :
       {a.record, b.record, r.Wire(*a.plugs[0], *b.plugs[0], 4, {{60, 10}, {95, 10}, {500, 10}})})
    r.AddChild(root, child);
  ProjectFixture f;
  f.Load(r.WriteTree(root), 120960);
  auto* wire = dynamic_cast<CLine2*>(f.Root().GetChildren().back());
  wire->MoveByForward(kStructureView, 5, 5);  // neither end selected
  EXPECT_EQ(wire->BendPoints()[0], (platform::POINT{60, 10}));
  f.Find(u"A")->SetSelected(true, false);
  wire->MoveByForward(kStructureView, 5, 5);
  // Within 50 of A's rectangle (strictly inside (-50, -50, 90, 80)): only the first point.
  EXPECT_EQ(wire->BendPoints()[0], (platform::POINT{65, 15}));
  EXPECT_EQ(wire->BendPoints()[1], (platform::POINT{95, 10}));
  EXPECT_EQ(wire->BendPoints()[2], (platform::POINT{500, 10}));
  f.Find(u"B")->SetSelected(true, false);  // both ends selected: the whole wire moves elsewhere
  wire->MoveByForward(kStructureView, 5, 5);
  EXPECT_EQ(wire->BendPoints()[0], (platform::POINT{65, 15}));
}

}  // namespace
}  // namespace quillon::test
