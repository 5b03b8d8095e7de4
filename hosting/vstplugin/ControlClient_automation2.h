#pragma once
// The parameter table of a module without an editor of its own (a hosted plug-in that shows no
// editor window): one row per automatable parameter of the module, sorted by full name (code-unit
// order; equal names in the host's order; hidden parameters left out), under a heading row. Every
// cell is an ordinary panel control or a faceless converter whose GUI pins the table's own
// GuiPatchAutomator binds to a field of the parameter, so edits reach the parameter and its
// changes come back to the cells without code here.
//
// Columns (width, heading): 0 180 "Path" (full name), 1 12, 2 160 "Label" (short name,
// editable), 3 40 knob (normalised value), 4 80 "Value" (by the value's datatype: text, bool
// list, float or int text, enum list), 5 80 "Lo" (range low, or a file-browse button), 6 80 "Hi",
// 7 100 "Controller" (popup menu of the controller assignment, headed by its name), 8 80
// "Ignore PC", 9 60 "Private", 10 to 15 the converters (no width). Compact mode keeps the widths
// of columns 1, 2, 3, 4 and 7 only; the other cells stay, with no width. A text value is
// editable only outside compact mode.
//
// Built once, complete, at construction; not rebuilt when parameters come or go. The automator
// goes first at destruction (the cells leave the parameters), then the cells. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "panel/groups/CGroup.h"

namespace quillon {

class GuiPatchAutomator;
class IGuiHostParameter;
class IGuiPin;

class ControlClient_automation2 final : public CTableGroup {
 public:
  static constexpr std::int32_t kColumnCount = 16;
  struct Column {
    std::int32_t width;
    std::int32_t mask;
    const char16_t* heading;
  };
  static const Column kColumns[kColumnCount];
  static constexpr std::int32_t kWhite = 0xFFFFFF;

  // `automator` is registered with the module's parameter host; the table owns it.
  ControlClient_automation2(std::unique_ptr<GuiPatchAutomator> automator, std::int32_t moduleHandle,
                            bool compact, CDocOb* model = nullptr);
  ~ControlClient_automation2() override;

  GuiPatchAutomator& Automator() const { return *automator_; }
  bool IsCompact() const { return compact_; }
  // Parameter rows made (the heading row not counted).
  std::int32_t RowCount() const { return rows_; }

  bool IsMouseTarget() override { return true; }
  void PaintSelf(platform::DC& dc) override;

 private:
  struct RowBuilder;
  void AddRow(IGuiHostParameter& parameter);

  std::unique_ptr<GuiPatchAutomator> automator_;
  bool compact_;
  std::int32_t rows_ = 0;
  std::int32_t nextTab_ = 0;
};

}  // namespace quillon
