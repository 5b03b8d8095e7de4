/*
 * Builds a table with one row for each listed parameter of a module. The constructor sets the
 * column widths, puts the headings in row 0, sorts the parameters by full name and lets a
 * RowBuilder fill one row at a time. Cells are bound to parameter fields through the automator;
 * where a field's type does not suit its cell, a converter in a zero-width column sits between
 * them. On destruction the automator goes before the cells.
 */
#include "hosting/vstplugin/ControlClient_automation2.h"

#include <cstring>
#include <map>

#include "engine/module/PinDatatype.h"
#include "panel/controls/guimodules/FacelessConverters.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/listentry/ui_list_entry3.h"
#include "panel/controls/native/CMyBrowseButton2.h"
#include "panel/controls/textentry/ui_text_entry3.h"
#include "panel/pins/FollowPin.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "patches/PatchParameter_base.h"
#include "platform/gfx/DC.h"

namespace quillon {

// Each entry holds a width, a visibility mask and a heading. Bit 1 shows the column in the full
// table and bit 2 in the compact one, so 3 means both. The full table is 872 wide; the compact one
// drops Path, Lo, Hi, Ignore PC and Private and is 392 wide. The last six columns have no width
// and hold the converters.
const ControlClient_automation2::Column ControlClient_automation2::kColumns[kColumnCount] = {
    {180, 1, u"Path"},     {12, 3, u""},        {160, 3, u"Label"}, {40, 3, u""},
    {80, 3, u"Value"},     {80, 1, u"Lo"},      {80, 1, u"Hi"},     {100, 3, u"Controller"},
    {80, 1, u"Ignore PC"}, {60, 1, u"Private"}, {0, 3, u""},        {0, 3, u""},
    {0, 3, u""},           {0, 3, u""},         {0, 3, u""},        {0, 3, u""},
};

namespace {

// The cells' text style: a skin's own, else the built-in dark text.
constexpr char16_t kCellStyle[] = u"properties";

// Where the converters behind the cells sit.
constexpr std::int32_t kValueConverterColumn = 10;
constexpr std::int32_t kIgnorePcConverterColumn = 11;
constexpr std::int32_t kPrivateConverterColumn = 12;
constexpr std::int32_t kControllerConverterColumn = 13;
constexpr std::int32_t kLowConverterColumn = 14;
constexpr std::int32_t kHighConverterColumn = 15;

// False comes first, so that the bool as a number, 0 or 1, picks the matching item.
constexpr char16_t kFalseTrue[] = u"false,true";

std::u16string FieldText(IGuiHostParameter& parameter, std::int32_t field) {
  const FieldBytes bytes = parameter.GetField(field, 0, -1);
  // A missing field, or one too short for a single character, reads as empty text. An odd last
  // byte is dropped by the division below: 7 bytes give 3 characters.
  if (!bytes || bytes->size() < sizeof(char16_t)) return {};
  std::u16string text(bytes->size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), bytes->data(), text.size() * sizeof(char16_t));
  return text;
}

bool FieldFlag(IGuiHostParameter& parameter, std::int32_t field) {
  const FieldBytes bytes = parameter.GetField(field, 0, -1);
  // Only the first byte counts; a missing or empty field reads as false.
  return bytes && !bytes->empty() && (*bytes)[0] != 0;
}

}  // namespace

// Places one parameter's cells in row `row`.
struct ControlClient_automation2::RowBuilder {
  ControlClient_automation2& table;
  IGuiHostParameter& parameter;
  std::int32_t row;
  // Initialised from `parameter`, so it must stay declared after it. AddRow's braces supply only
  // the three members above.
  std::int32_t handle = parameter.GetHandle();

  // Takes a newly created cell and marks it as owned, which leaves its deletion to the table. Only
  // cell types that have a style pin get the style; the converters need no tab stop, as they are
  // never seen.
  template <class Cell>
  Cell* Place(Cell* cell, std::int32_t column, bool takesInput) {
    cell->SetFlags(vflag::kOwned, true);
    // The panel's plain style is light, for its dark background; the table is white.
    if constexpr (requires { cell->StylePin(); }) cell->StylePin().SetFromText(kCellStyle);
    // Tab order is the order of the Place calls, so moving a cell within Build also changes where
    // the Tab key goes.
    if (takesInput) cell->SetTabIndex(table.nextTab_++);
    table.AddMember(cell, row, column);
    return cell;
  }
  void Bind(IGuiPin& pin, std::int32_t field) {
    table.automator_->AddPin(handle, field, pin, false);
  }

  ui_text_entry3* TextEntry(std::int32_t column) { return Place(new ui_text_entry3, column, true); }
  // A text entry showing `field` through a converter of type Converter (number as text).
  template <class Converter>
  void NumberCell(std::int32_t field, std::int32_t column, std::int32_t converterColumn) {
    // The field is bound to the converter's pin 0, and the entry's text is linked to its pin 1.
    // Binding the entry directly would pair a text pin with a numeric field.
    auto* converter = Place(new Converter, converterColumn, false);
    if constexpr (std::is_same_v<Converter, ui_conv_float_text>)
      converter->FindPin(2)->SetFromText(u"3");
    Bind(*converter->FindPin(0), field);
    ui_text_entry3* entry = TextEntry(column);
    entry->WriteablePin().SetFromText(u"1");
    FollowPin(entry->TextPin(), *converter->FindPin(1));
  }
  // A false/true list over a bool field.
  ui_list_entry3* FlagCell(std::int32_t field, std::int32_t column, std::int32_t converterColumn) {
    auto* converter = Place(new ui_conv_bool_int, converterColumn, false);
    Bind(*converter->FindPin(0), field);
    auto* list = Place(new ui_list_entry3, column, true);
    list->ItemListPin().SetFromText(kFalseTrue);
    FollowPin(list->ChoicePin(), *converter->FindPin(1));
    // Returned so that the caller can set the writeable pin; the Value cell leaves the list's own
    // default.
    return list;
  }
  template <class Converter>
  void NumberCells(bool polyphonic) {
    using namespace patch_field;
    // A polyphonic parameter gets no Value cell, but its range can still be edited.
    if (!polyphonic) NumberCell<Converter>(kValue, 4, kValueConverterColumn);
    NumberCell<Converter>(kRangeMinimum, 5, kLowConverterColumn);
    NumberCell<Converter>(kRangeMaximum, 6, kHighConverterColumn);
  }
  void ValueCells(std::int32_t datatype, bool polyphonic) {
    using namespace patch_field;
    // Only plain numbers get Lo and Hi cells. Text, bool and enum parameters fill just the Value
    // column, and only when not polyphonic; other types leave it empty.
    switch (datatype) {
      case kDtText:
        if (!polyphonic) {
          ui_text_entry3* entry = TextEntry(4);
          Bind(entry->TextPin(), kValue);
          entry->WriteablePin().SetFromText(table.compact_ ? u"0" : u"1");
        }
        return;
      case kDtBool:
        if (!polyphonic) FlagCell(kValue, 4, kValueConverterColumn);
        return;
      case kDtFloat:
        return NumberCells<ui_conv_float_text>(polyphonic);
      case kDtInt:
        // An int is an enum only if it has a text item list. Without one it is shown as a number,
        // with Value, Lo and Hi.
        if (parameter.GetFieldDatatype(kEnumList) != kDtText)
          return NumberCells<ui_conv_int_text>(polyphonic);
        if (!polyphonic) {
          auto* list = Place(new ui_list_entry3, 4, true);
          list->WriteablePin().SetFromText(u"1");
          Bind(list->ChoicePin(), kValue);
          Bind(list->ItemListPin(), kEnumList);
        }
        return;
      default:
        return;
    }
  }
  void Build() {
    using namespace patch_field;
    const std::int32_t datatype = parameter.GetFieldDatatype(kValue);
    const bool polyphonic = parameter.IsPolyphonic();
    // Read for text parameters only, so the browse button further down can appear on no other
    // type.
    const std::u16string extension =
        datatype == kDtText ? FieldText(parameter, kFileExtension) : std::u16string();

    // A cell the table does not make editable is read-only (an entry's own default is "1").
    ui_text_entry3* path = TextEntry(0);
    path->WriteablePin().SetFromText(u"0");
    Bind(path->TextPin(), kLongName);
    Bind(*path->FindPin(text_entry_pin::kHint), kLongName);
    ui_text_entry3* label = TextEntry(2);
    Bind(label->TextPin(), kShortName);
    Bind(*label->FindPin(text_entry_pin::kHint), kShortName);
    label->WriteablePin().SetFromText(u"1");

    // A hosted plug-in's parameter gets a knob whatever its type. Others need a single value that
    // is neither text nor a blob: a monophonic float has one, a polyphonic float does not.
    if (parameter.IsHostedPluginParameter() ||
        (!polyphonic && datatype != kDtText && datatype != kDtBlob)) {
      auto* knob = Place(new CMyBmpCtrl3, 3, true);
      knob->FilenamePin().SetFromText(u"knob_sm");
      Bind(knob->PositionPin(), kNormalized);
    }
    ValueCells(datatype, polyphonic);
    if (!extension.empty()) {
      // The button borrows the Lo column, which is free because text parameters get no range
      // cells.
      auto* browse = Place(new CMyBrowseButton2, 5, true);
      Bind(browse->fileName, kValue);
      browse->fileExtension.SetFromText(extension);
    }

    auto* converter = Place(new ui_conv_automation_text, kControllerConverterColumn, false);
    Bind(converter->Code(), kAutomation);
    auto* popup = Place(new ui_menu_popup, 7, true);
    popup->MomentaryPin().SetFromText(u"1");
    Bind(popup->ItemListPin(), kMenuItems);
    Bind(popup->ChoicePin(), kMenuSelection);
    // The popup's heading shows the automation code as text, by way of the converter, while its
    // items and selection come from fields of their own.
    FollowPin(popup->HeadingPin(), converter->Text());

    FlagCell(kIgnoreProgramChange, 8, kIgnorePcConverterColumn)->WriteablePin().SetFromText(u"1");
    FlagCell(kPrivate, 9, kPrivateConverterColumn)->WriteablePin().SetFromText(u"1");
  }
};

ControlClient_automation2::ControlClient_automation2(std::unique_ptr<GuiPatchAutomator> automator,
                                                     std::int32_t moduleHandle, bool compact,
                                                     CDocOb* model)
    : CTableGroup(model), automator_(std::move(automator)), compact_(compact) {
  // Matches the mask bits of kColumns. A column hidden in this mode gets width 0 and no heading,
  // but Build still places its cells there.
  const std::int32_t visible = compact ? 2 : 1;
  for (std::int32_t j = 0; j < kColumnCount; ++j)
    SetColumnWidth(j, (kColumns[j].mask & visible) != 0 ? kColumns[j].width : 0);
  SetFlags(vflag::kOwned | vflag::kFillColumn, true);

  for (std::int32_t j = 0; j < kColumnCount; ++j) {
    if ((kColumns[j].mask & visible) == 0) continue;
    auto* heading = new ui_text_entry3;
    heading->TextPin().SetFromText(kColumns[j].heading);
    heading->StylePin().SetFromText(u"properties_heading");
    heading->WriteablePin().SetFromText(u"0");
    heading->SetFlags(vflag::kOwned, true);
    AddMember(heading, 0, j);
  }

  // Full names in code-unit order; equal names keep the host's order.
  std::multimap<std::u16string, IGuiHostParameter*> byName;
  // Names are read once, here, so a later change of name does not move a row. Null entries from
  // the host are skipped.
  for (IGuiHostParameter* parameter : automator_->Host().GuiParametersOf(moduleHandle))
    if (parameter) byName.emplace(FieldText(*parameter, patch_field::kLongName), parameter);
  for (const auto& [name, parameter] : byName) AddRow(*parameter);
}

ControlClient_automation2::~ControlClient_automation2() {
  // The automator's bindings refer to pins inside the cells, so it is destroyed while those cells
  // still exist.
  automator_.reset();
  DeleteOwnedChildren();
}

void ControlClient_automation2::AddRow(IGuiHostParameter& parameter) {
  // A marked parameter gets no row and does not advance rows_, so the table has no gaps. The first
  // one shown has rows_ at 0 and lands in row 1, below the headings.
  if (FieldFlag(parameter, patch_field::kHostControlMarker)) return;
  RowBuilder{*this, parameter, rows_ + 1}.Build();
  ++rows_;
}

void ControlClient_automation2::PaintSelf(platform::DC& dc) {
  // Filled first, so that whatever the group paints afterwards lands on top of the white.
  dc.FillRect(GetClientRect(), kWhite);
  CGroup::PaintSelf(dc);
}

}  // namespace quillon
