#pragma once
// A text label that acts as a momentary push button for its watched parameter: a press (or the
// space bar) writes normalised 1, the release 0; the text shows the state by its colour, the on
// colour while the parameter stands above 0.5, else the off colour. A read-only button takes no
// presses (the space bar still acts); with no parameter watched it writes nothing and shows the
// off colour. GUI thread only.

#include <cstdint>
#include <string>

#include "panel/controls/labels/CMyTextLabel.h"

namespace quillon {

class CMyTextButton : public CMyTextLabel {
 public:
  static constexpr float kOnThreshold = 0.5f;

  CMyTextButton(std::u16string text, const RECT& rect, std::uint32_t offColour,
                std::uint32_t onColour);

  bool IsMouseTarget() override { return true; }
  void OnParameterChanged() override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  // Space presses and releases; other keys are swallowed.
  void HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;

 private:
  void Write(float normalised);

  std::uint32_t offColour_;
  std::uint32_t onColour_;
};

}  // namespace quillon
