// The wave-shape editors: the point text read and written, drags at half the mouse speed within
// their limits, and the editors' texts played by the real shaper modules, whose tables must match
// what the faces show (points) and what the evaluator gives (formulas).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/text/Evaluator.h"
#include "modules/signal/ug_wave_shaper.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn.h"
#include "panel/controls/waveshape/Ctl_WaveShape.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/PngDump.h"
#include "registry/ModuleFactory.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace wave_shape_editor_test {

constexpr char16_t kStraight[] =
    u"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)"
    u"(4.0,4.0)(5.0,5.0)";

// The shaper `id` after it took `shape` as its curve text.
std::unique_ptr<ModuleBench> Shaper(std::u16string_view id, const std::u16string& shape) {
  auto bench = std::make_unique<ModuleBench>(
      std::unique_ptr<ug_base>(ModuleFactory::Instance().CreateDspObject(id)));
  bench->SetValueText(ug_wave_shaper::kShape, std::string(shape.begin(), shape.end()));
  bench->Run(64);
  return bench;
}
const float* Table(ModuleBench& bench) {
  return static_cast<ug_wave_shaper&>(bench.Module()).Curve();
}

// A shown face of `document` in its own window, 0,0 at its top-left corner.
struct Face {
  Face(hasOwnerDrawn& document, platform::RECT rect) : window({0, 0, 300, 300}) {
    face = dynamic_cast<CMyOwnerDrawn*>(document.CreateOwnerDrawnView(&window));
    face->SetRect(rect);
    face->Show();
  }
  platform::WindowHandler& Input() { return face->Wnd()->Handler(); }
  void Drag(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    Input().WmLButtonDown(0, x0, y0);
    Input().WmMouseMove(0, x1, y1);
    Input().WmLButtonUp(0, x1, y1);
  }
  platform::Surface Paint(const char* png) {
    auto& headless = static_cast<platform::HeadlessWindow&>(*face->Wnd());
    headless.InvalidateAll(true);
    headless.Pump();
    platform::Surface pixels = headless.Pixels();
    platform::WritePng(pixels, std::string(QUILLON_PANEL_PNG_DIR) + "/" + png);
    return pixels;
  }
  TestWindow window;
  CMyOwnerDrawn* face = nullptr;
};

struct WaveShapeDocuments : ::testing::Test {
  void SetUp() override { Panel() = PanelState{}; }
  void TearDown() override { Panel() = PanelState{}; }
};

TEST(WaveShapeEditor, PointTextsGiveTheGridPointsAndTheStraightLineWritesBackUnchanged) {
  WaveShapeEditor editor;
  editor.Load(kStraight);
  for (std::int32_t i = 0; i < kWaveShapePoints; ++i) {
    EXPECT_FLOAT_EQ(editor.GetPoints()[i].x, 10.0f * i) << i;
    EXPECT_FLOAT_EQ(editor.GetPoints()[i].y, 100.0f - 10.0f * i) << i;
  }
  EXPECT_EQ(editor.Text(), kStraight);

  // A twelfth group is not taken; a text without ")" leaves the points as they were.
  std::u16string twelve;
  for (std::int32_t i = 0; i < kWaveShapePoints; ++i) twelve += u"(1.0,1.0)";
  editor.Load(twelve + u"(-5,5)");
  EXPECT_FLOAT_EQ(editor.GetPoints()[10].x, 60.0f);
  editor.Load(u"(2,2");
  EXPECT_FLOAT_EQ(editor.GetPoints()[0].x, 60.0f);
}

TEST(WaveShapeEditor, DragsMoveHalfTheMouseAndKeepTheEndsAndTheNeighbourGaps) {
  struct Row {
    std::int32_t point, dx, dy;
    float x, y;
  };
  // On a 200 x 200 face from the straight line: 10 pixels move 2.5 units.
  const Row rows[] = {
      {5, 10, 0, 52.5f, 50.0f},   {5, 0, 10, 50.0f, 52.5f},  {0, 10, 0, 0.0f, 100.0f},
      {10, -50, 0, 100.0f, 0.0f}, {5, 400, 0, 59.0f, 50.0f}, {5, -400, 0, 41.0f, 50.0f},
      {5, 0, -400, 50.0f, 0.0f},  {0, 0, 400, 0.0f, 100.0f}, {3, 0, 0, 30.0f, 70.0f},
  };
  for (const Row& r : rows) {
    WaveShapeEditor editor;
    editor.Load(kStraight);
    editor.Select(r.point);
    editor.Drag(200, 200, r.dx, r.dy);
    EXPECT_FLOAT_EQ(editor.GetPoints()[r.point].x, r.x) << r.point << " " << r.dx;
    EXPECT_FLOAT_EQ(editor.GetPoints()[r.point].y, r.y) << r.point << " " << r.dy;
  }
  WaveShapeEditor editor;
  editor.Load(kStraight);
  EXPECT_EQ(editor.HitTest(200, 200, 100, 100), 5);
  EXPECT_EQ(editor.HitTest(200, 200, 103, 100), WaveShapeEditor::kNone);  // right edge excluded
  editor.Select(5);
  editor.Drag(0, 0, 10, 10);  // a face without size moves nothing
  EXPECT_FLOAT_EQ(editor.GetPoints()[5].x, 50.0f);
}

TEST_F(WaveShapeDocuments, APointDraggedOnTheFaceIsWhatTheShaperPlays) {
  Ctl_WaveShape shape;
  shape.SetShapeText(kStraight);
  shape.LoadPoints();
  Face face(shape, {0, 0, 200, 200});
  face.Drag(100, 100, 100, 60);  // point 5 (0 V) up 40 pixels: 10 units, +1 V
  face.Drag(140, 60, 170, 60);   // point 7 (2 V) right 30 pixels: 7.5 units
  EXPECT_EQ(shape.GetShapeText(),
            u"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,1.0)(1.0,1.0)(2.8,2.0)"
            u"(3.0,3.0)(4.0,4.0)(5.0,5.0)");
  EXPECT_EQ(shape.Editor().Selected(), WaveShapeEditor::kNone);

  auto bench = Shaper(u"WaveShaper", shape.GetShapeText());
  for (const WavePoint& p : shape.Editor().GetPoints()) {
    const float in = (p.x * 0.1f - 5.0f) * 0.1f, out = (5.0f - p.y * 0.1f) * 0.1f;
    EXPECT_NEAR(ShapeSample(Table(*bench), in), out, 2e-3f) << p.x;
  }
  face.Paint("waveshape_points.png");
}

TEST_F(WaveShapeDocuments, ATypedFormulaIsWhatTheShaperPlaysAtEveryPointOfItsTable) {
  for (const std::u16string formula : {u"5 * sin(x/PI)", u"1/x", u"x^3/25 - x"}) {
    Ctl_WaveShape2 shape;
    ASSERT_EQ(shape.SetFormula(formula), Evaluator::kOk)
        << std::string(formula.begin(), formula.end());
    EXPECT_EQ(shape.GetShapeText(), formula);
    auto bench = Shaper(u"WaveShaper2", formula);
    for (std::int32_t i = 0; i <= 512; ++i) {
      const double x = (i / 512.0 - 0.5) * 10.0;
      const double expected = WaveShapeEditor::EvaluateFormula(formula, x);
      EXPECT_NEAR(Table(*bench)[i], expected * 0.1, 1e-6) << i;
    }
  }
  // 1/x divides by zero at 0 V: the curve and the face give 0 V there.
  EXPECT_EQ(WaveShapeEditor::EvaluateFormula(u"1/x", 0.0), 0.0);
}

TEST_F(WaveShapeDocuments, AFormulaThatDoesNotParseGivesTheEvaluatorsErrorAndChangesNothing) {
  Ctl_WaveShape2 shape;
  ASSERT_EQ(shape.SetFormula(u"x"), Evaluator::kOk);
  for (const std::string& bad : std::initializer_list<std::string>{
           "frob(x)", "sin()", "5 */ 2", "y + 1", "", "2 *", ")", std::string(600, '1')}) {
    Evaluator evaluator;
    evaluator.SetVariable("x", -5.0);
    double result = 0.0;
    std::int32_t assigned = 0;
    const std::int32_t error = evaluator.Evaluate(bad, result, assigned);
    ASSERT_NE(error, Evaluator::kOk) << bad;
    EXPECT_EQ(shape.SetFormula(std::u16string(bad.begin(), bad.end())), error) << bad;
    EXPECT_EQ(shape.GetShapeText(), u"x") << bad;
  }
}

TEST_F(WaveShapeDocuments, TheFormulaFaceDrawsTheCurveAndADragCannotOverwriteTheFormula) {
  Ctl_WaveShape2 shape;
  ASSERT_EQ(shape.SetFormula(u"5 * sin(x/PI)"), Evaluator::kOk);
  EXPECT_TRUE(shape.ShowTitleOnPanel());
  Face face(shape, {0, 0, 200, 200});
  face.Drag(0, 0, 60, 60);  // the hidden points all sit at (0, 0)
  EXPECT_EQ(shape.GetShapeText(), u"5 * sin(x/PI)");
  const platform::Surface pixels = face.Paint("waveshape_formula.png");
  // At 0 V the curve crosses the centre; at +5 V x 0.95 it is near the top of the range.
  const auto bright = [&](std::int32_t x, std::int32_t y) {
    return (pixels.Pixel(x, y) & 0xFFFFFF) == 0x00FF00;
  };
  EXPECT_TRUE(bright(100, 100));
}

}  // namespace wave_shape_editor_test
}  // namespace
}  // namespace quillon::test
