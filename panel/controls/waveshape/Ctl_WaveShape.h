#pragma once
// The wave-shape editors on the panel, documents of "WaveShaper" (Ctl_WaveShape: 11 points the
// user drags) and "WaveShaper2" (Ctl_WaveShape2: the curve of a typed formula). Both keep the
// curve in the module's text parameter "shape", which the DSP module reads (WaveShapeCurve.h);
// every drag step writes the point form there, so the module's table follows the face. Until the
// module has that parameter (a face on its own) the text is kept here.
//
// The formula editor does not drag points: its formula holds no point groups, and a drag would
// write the point form over the user's formula. A formula is taken only when the evaluator reads
// it (SetFormula); one that does not parse leaves the parameter as it was.
//
// Persistent, schema 1: the CUG record, and from file version 95271 on the panel rectangle.
// GUI thread only.

#include <cstdint>
#include <string>

#include "panel/controls/base/Ctl_SelfDrawing.h"
#include "panel/controls/waveshape/WaveShapeEditor.h"

namespace quillon {

class IPatchParameter;

class Ctl_WaveShape : public Ctl_SelfDrawing2 {
  QUILLON_DECLARE_DYNAMIC(Ctl_WaveShape)

 public:
  static constexpr VisualSize kFaceSize{100, 100};
  static constexpr std::int32_t kFirstVersionWithRect = 95271;

  Ctl_WaveShape();
  explicit Ctl_WaveShape(Module_Info* type);

  void Serialize(platform::CArchive& ar) override;
  void ConnectParameters(bool connect) override;
  void BuildPanelView(CVisualOb* panel) override;

  void OnFaceLButtonDown(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                         std::int32_t y) override;
  void OnFaceLButtonUp(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  void OnFaceMouseMove(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  void PaintFace(CVisualOb* face, platform::DC& dc) override;
  VisualSize GetDefaultSize() override { return kFaceSize; }

  // The "shape" text: the module's parameter, else the text kept here.
  std::u16string GetShapeText();
  void SetShapeText(const std::u16string& text);
  // The points from the shape text, then the faces redraw.
  void LoadPoints();

  const WaveShapeEditor& Editor() const { return editor_; }

 protected:
  virtual bool DragsPoints() const { return true; }

 private:
  IPatchParameter* ShapeParameter();

  WaveShapeEditor editor_;
  std::u16string text_;
};

class Ctl_WaveShape2 : public Ctl_WaveShape {
  QUILLON_DECLARE_DYNAMIC(Ctl_WaveShape2)

 public:
  Ctl_WaveShape2() : Ctl_WaveShape2(nullptr) {}
  explicit Ctl_WaveShape2(Module_Info* type) : Ctl_WaveShape(type) {}

  bool ShowTitleOnPanel() override { return true; }
  void PaintFace(CVisualOb* face, platform::DC& dc) override;

  // The evaluator's error code for `formula`; 0 when it was taken as the new shape text.
  std::int32_t SetFormula(const std::u16string& formula);

 protected:
  bool DragsPoints() const override { return false; }
};

}  // namespace quillon
