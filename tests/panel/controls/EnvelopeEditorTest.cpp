#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/controls/envelope/EnvelopeEditor.h"
#include "panel/controls/ownerdrawn/hasOwnerDrawn.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/InputState.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace envelope_editor_test {

using ::testing::ElementsAre;

struct Table {
  float level, rate;
  std::int32_t type;
};

void ExpectTable(const std::vector<env_node>& nodes, const std::vector<Table>& expected) {
  ASSERT_EQ(nodes.size(), expected.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(nodes[i].level, expected[i].level);
    EXPECT_FLOAT_EQ(nodes[i].rate, expected[i].rate);
    EXPECT_EQ(nodes[i].type, expected[i].type);
  }
}

TEST(EnvelopeSegments, TheDefaultTextGivesThreePointsWithTheSustainSecondAndTheirTable) {
  EnvelopeSegments s;
  s.Parse(EnvelopeSegments::kDefaultText);
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Sustain(), 1);
  // rate = |dl| / dt: 1 / 0.1, 0.2 / 0.3, 0.8 / 0.6; then the closing node.
  ExpectTable(s.Table(),
              {{1.0f, 10.0f, 0}, {0.8f, 0.2f / 0.3f, 1}, {0.0f, 0.8f / 0.6f, 2}, {0.0f, 10.0f, 2}});
  // Written back in the stream's default notation: 1.0 becomes 1.
  EXPECT_EQ(s.Text(), u"(0.1,1)S(0.4,0.8)(1,0)");
  EnvelopeSegments again;
  again.Parse(s.Text());
  EXPECT_EQ(again.Text(), s.Text());
}

TEST(EnvelopeSegments, DamagedTextsKeepWhatParsedBeforeTheDamage) {
  const struct {
    std::u16string_view text;
    std::int32_t points;
  } cases[] = {
      {u"(0.1,1.0", 0},  // no ")"
      {u"", 0},
      {u"(1)2,3)", 0},                 // ")" before ",": out of order
      {u"(0.1,0.5)(1)2,3)", 1},        // the second group out of order
      {u"(0.1,0.5),(0.2,0.3)", 1},     // a "," before the next "("
      {u")(0.1,0.5)", 0},              // ")" at the very start
      {u"(0.1,0.5)junk(0.2,0.3)", 2},  // text between groups is skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EnvelopeSegments s;
    s.Parse(c.text);
    EXPECT_EQ(s.Count(), c.points);
  }
}

TEST(EnvelopeSegments, EqualTimesDivideByTheShortestSegmentAndAnEmptyListStillCloses) {
  EnvelopeSegments s;
  s.Parse(u"(0.5,0.5)(0.5,0.1)");
  ExpectTable(s.Table(), {{0.5f, 1.0f, 0}, {0.1f, 0.4f / 0.0001f, 2}, {0.0f, 10.0f, 2}});
  s.Parse(u"");
  ExpectTable(s.Table(), {{0.0f, 10.0f, 2}});
}

TEST(EnvelopeSegments, MovingStaysBetweenNeighboursWithinLevelsAndTheLastLevelStaysZero) {
  EnvelopeSegments s;
  s.Parse(u"(0.1,0.5)(0.4,0.8)(1,0)");
  s.Select(1);
  s.MovePoint(5.0f, -3.0f);  // past the next point, far up
  EXPECT_FLOAT_EQ(s.Points()[1].time, 1.0f);
  EXPECT_FLOAT_EQ(s.Points()[1].level, 1.0f);
  s.MovePoint(-5.0f, 4.0f);  // before the previous point, far down
  EXPECT_FLOAT_EQ(s.Points()[1].time, 0.1f);
  EXPECT_FLOAT_EQ(s.Points()[1].level, -1.0f);
  s.Select(2);
  s.MovePoint(2000.0f, -0.5f);
  EXPECT_FLOAT_EQ(s.Points()[2].time, EnvelopeSegments::kLatestTime);
  EXPECT_FLOAT_EQ(s.Points()[2].level, 0.0f);
  s.Select(0);
  s.MovePoint(-1.0f, 0.0f);
  EXPECT_FLOAT_EQ(s.Points()[0].time, 0.0f);
}

TEST(EnvelopeSegments, MenuEditsKeepTheSustainMarkOnItsPoint) {
  EnvelopeSegments s;
  s.Parse(u"(0.2,1)S(0.4,0.6)(1,0)");
  s.Select(1);
  s.InsertBeforeSelected();
  EXPECT_EQ(s.Text(), u"(0.2,1)(0.3,0.8)S(0.4,0.6)(1,0)");
  EXPECT_EQ(s.Selected(), 2);
  s.DeleteSelected();  // the sustain point: the mark goes with it
  EXPECT_EQ(s.Text(), u"(0.2,1)(0.3,0.8)(1,0)");
  EXPECT_EQ(s.Sustain(), EnvelopeSegments::kNone);
  EXPECT_EQ(s.Selected(), EnvelopeSegments::kNone);
  s.DeleteSelected();  // nothing selected: nothing happens
  s.Select(0);
  s.InsertBeforeSelected();  // halfway from (0, 0)
  EXPECT_EQ(s.Text(), u"(0.1,0.5)(0.2,1)(0.3,0.8)(1,0)");
  s.ToggleSustainOnSelected();
  EXPECT_EQ(s.Sustain(), 1);
  s.ToggleSustainOnSelected();
  EXPECT_EQ(s.Sustain(), EnvelopeSegments::kNone);
}

// What the editor asks of its document, in order.
struct RecordingHost : EnvelopeEditor::Host {
  void RedrawFaces() override { ++redraws; }
  void PublishSegments() override { log.push_back("publish"); }
  void WriteSegments() override { log.push_back("write"); }
  void StartIdle() override { log.push_back("idle"); }
  void StopIdle() override { log.push_back("stop"); }
  std::vector<std::string> log;
  std::int32_t redraws = 0;
};

// A 100 x 50 face; 3 seconds across: 33.3 pixels a second, level 1 at row 0, -1 at row 50.
struct EditorFixture : ::testing::Test {
  void SetUp() override {
    Panel() = PanelState{};
    face.Show();
    editor.Segments().Parse(u"(0.3,0.5)S(0.6,0)(1.5,0)");
  }
  void TearDown() override {
    Panel() = PanelState{};
    platform::SetModifierSource(nullptr);
  }
  RecordingHost host;
  EnvelopeEditor editor{host};
  Box face{"face", {0, 0, 100, 50}};
};

TEST_F(EditorFixture, HitTestUsesA7x7SquareAroundEachPoint) {
  // Point 0 at (10, 12.5): its square spans x 7..13, y 9..15.
  EXPECT_EQ(editor.HitTest(100, 50, 7, 9), 0);
  EXPECT_EQ(editor.HitTest(100, 50, 13, 15), 0);
  EXPECT_EQ(editor.HitTest(100, 50, 14, 12), EnvelopeSegments::kNone);
  EXPECT_EQ(editor.HitTest(100, 50, 10, 16), EnvelopeSegments::kNone);
  EXPECT_EQ(editor.HitTest(100, 50, 20, 25), 1);
  // A face of no width is taken as one pixel wide rather than divided by.
  EXPECT_EQ(editor.HitTest(0, 50, 0, 25), 1);
}

TEST_F(EditorFixture, ADragMovesThePointPublishesEachStepAndWritesTheTextOnRelease) {
  editor.MouseDown(face, 10, 12);
  EXPECT_EQ(editor.Segments().Selected(), 0);
  editor.MouseMove(face, 15, 7);  // 5 px right = 0.15 s, 5 px up = 0.2
  editor.MouseMove(face, 18, 7);
  EXPECT_NEAR(editor.Segments().Points()[0].time, 0.54f, 1e-5);
  EXPECT_NEAR(editor.Segments().Points()[0].level, 0.7f, 1e-5);
  editor.MouseUp();
  EXPECT_THAT(host.log, ElementsAre("publish", "publish", "stop", "write"));
}

TEST_F(EditorFixture, PointsDraggedOutsideTheFaceStopAtTheirLimitsAndTheEdgesScroll) {
  editor.MouseDown(face, 20, 25);  // point 1 at (0.6 s, 0)
  editor.MouseMove(face, 500, -400);
  EXPECT_FLOAT_EQ(editor.Segments().Points()[1].time, 1.5f);  // the next point's time
  EXPECT_FLOAT_EQ(editor.Segments().Points()[1].level, 1.0f);
  EXPECT_EQ(editor.RepeatMode(), EnvelopeEditor::Repeat::scrollRight);
  editor.MouseMove(face, -300, 900);
  EXPECT_FLOAT_EQ(editor.Segments().Points()[1].time, 0.3f);
  EXPECT_FLOAT_EQ(editor.Segments().Points()[1].level, -1.0f);
  EXPECT_EQ(editor.RepeatMode(), EnvelopeEditor::Repeat::scrollLeft);
  // Held against the left edge the point cannot go earlier, so the view stays.
  const float offset = editor.Offset();
  EXPECT_TRUE(editor.Idle());
  EXPECT_FLOAT_EQ(editor.Offset(), offset);
  // The point goes (a menu command) while the idle scroll runs: nothing to move, no crash.
  editor.MenuCommand(EnvelopeEditor::kDeleteSegment);
  EXPECT_TRUE(editor.Idle());
  editor.MouseUp();
  EXPECT_FALSE(editor.Idle());
}

TEST_F(EditorFixture, TheRightScrollMovesViewAndPointTogether) {
  editor.Segments().Parse(u"(0.3,0.5)(0.6,0)(9,0)");
  editor.MouseDown(face, 20, 25);
  editor.MouseMove(face, 95, 25);  // into the right band
  ASSERT_EQ(editor.RepeatMode(), EnvelopeEditor::Repeat::scrollRight);
  const float time = editor.Segments().Points()[1].time;
  EXPECT_TRUE(editor.Idle());
  const float step = 3.0f * 5.0f / 100.0f;
  EXPECT_NEAR(editor.Segments().Points()[1].time, time + step, 1e-5);
  EXPECT_NEAR(editor.Offset(), -step, 1e-5);
}

TEST_F(EditorFixture, TheGlassesZoomWhileHeldAndAPressElsewherePans) {
  editor.MouseDown(face, 95, 5);  // right glass: out
  EXPECT_FLOAT_EQ(editor.Span(), 3.3f);
  EXPECT_TRUE(editor.Idle());
  EXPECT_NEAR(editor.Span(), 3.63f, 1e-5);
  editor.MouseUp();
  EXPECT_FALSE(editor.Idle());
  editor.MouseDown(face, 80, 5);  // left glass: in
  EXPECT_NEAR(editor.Span(), 3.63f * 0.9090909f, 1e-5);
  editor.MouseUp();
  // Panning right is bounded: at most span x 10 / width.
  editor.MouseDown(face, 50, 40);
  editor.MouseMove(face, 90, 40);
  EXPECT_NEAR(editor.Offset(), editor.Span() * 10.0f / 100.0f, 1e-5);
  editor.MouseMove(face, 10, 40);
  EXPECT_LT(editor.Offset(), 0.0f);
  editor.MouseUp();
  EXPECT_THAT(host.log, ElementsAre("idle", "stop", "idle", "stop", "stop"));
}

TEST_F(EditorFixture, KeysSelectAndNudgeWithoutPublishingAndRepeatsAreIgnored) {
  EXPECT_EQ(editor.Segments().Selected(), EnvelopeSegments::kNone);
  editor.KeyDown(face, 39, 0);  // nothing selected: nothing moves
  editor.Segments().Select(0);
  editor.KeyDown(face, 9, 0);
  EXPECT_EQ(editor.Segments().Selected(), 1);
  platform::SetModifierSource([] { return platform::kModShift; });
  editor.KeyDown(face, 9, 0);
  EXPECT_EQ(editor.Segments().Selected(), 0);
  editor.KeyDown(face, 9, 0);  // no point before the first
  EXPECT_EQ(editor.Segments().Selected(), 0);
  platform::SetModifierSource(nullptr);
  editor.KeyDown(face, 39, 0);  // one pixel: span / width
  EXPECT_NEAR(editor.Segments().Points()[0].time, 0.33f, 1e-6);
  editor.KeyDown(face, 38, 0);  // one pixel up: 2 / h
  EXPECT_NEAR(editor.Segments().Points()[0].level, 0.54f, 1e-6);
  editor.KeyDown(face, 38, 0x4000);
  EXPECT_NEAR(editor.Segments().Points()[0].level, 0.54f, 1e-6);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(EditorFixture, PointsFarOutsideTheViewPaintOnlyTheirVisibleLines) {
  // Levels beyond the float range and a point 999 s away on a view zoomed in to 1 ms: every
  // line runs far past the face, and only the part inside it is drawn.
  editor.Segments().Parse(u"(0.0005,1e300)(0.0006,-1e300)(999,0)");
  for (int i = 0; i < 200; ++i) editor.Idle();  // no repeat mode: nothing changes
  editor.MouseDown(face, 80, 5);                // zoom in until the shortest span
  for (int i = 0; i < 100; ++i) editor.Idle();
  editor.MouseUp();
  EXPECT_FLOAT_EQ(editor.Span(), EnvelopeEditor::kShortestSpan);
  platform::Surface surface(100, 50);
  platform::DC dc(surface);
  editor.Paint(dc, 100, 50, nullptr);
  std::int32_t curve = 0;
  for (std::int32_t y = 0; y < 50; ++y)
    for (std::int32_t x = 0; x < 100; ++x) curve += surface.Pixel(x, y) == 0x00FF00u;
  EXPECT_GT(curve, 40);  // the steep lines at 50 and 60 pixels cross the whole height
}

TEST_F(EditorFixture, TheMenuOffersNoDeleteOnTheLastPointAndChecksTheSustainPoint) {
  ContextMenuBuilder builder;
  editor.BuildMenu(nullptr, face, builder, 50, 50);  // no point there
  EXPECT_EQ(builder.FindItem(EnvelopeEditor::kInsertSegment), -1);
  editor.BuildMenu(nullptr, face, builder, 50, 25);  // the last point (1.5 s, 0)
  EXPECT_EQ(editor.Segments().Selected(), 2);
  EXPECT_EQ(builder.FindItem(EnvelopeEditor::kDeleteSegment), -1);
  EXPECT_NE(builder.FindItem(EnvelopeEditor::kInsertSegment), -1);
  builder.Reset();
  editor.BuildMenu(nullptr, face, builder, 20, 25);  // the sustain point
  EXPECT_NE(builder.FindItem(EnvelopeEditor::kDeleteSegment), -1);
  EXPECT_TRUE(editor.MenuCommand(EnvelopeEditor::kDeleteSegment));
  EXPECT_EQ(editor.Segments().Sustain(), EnvelopeSegments::kNone);
  EXPECT_FALSE(editor.MenuCommand(4242));
  EXPECT_THAT(host.log, ElementsAre("publish"));
}

}  // namespace envelope_editor_test
}  // namespace
}  // namespace quillon::test
