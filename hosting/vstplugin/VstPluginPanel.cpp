/*
 * Builds the view tree for a hosted plug-in: an automation decorator holding a stack, which holds
 * an optional program bar and, in a scroll area, the plug-in's editor or a parameter table.
 * Parameter values flow through automators to pins: the bar's pins are bound to the module's
 * program parameters, and the list and menu beside it are tied to the bar's. Where the editor is
 * already open, a one-line notice replaces the whole tree.
 */
#include "hosting/vstplugin/VstPluginPanel.h"

#include <memory>

#include "hosting/vstplugin/CControlClient_vst2.h"
#include "hosting/vstplugin/ControlClient_automation2.h"
#include "hosting/vstplugin/Ctl_VST_Plugin.h"
#include "panel/controls/listentry/ui_list_entry3.h"
#include "panel/groups/CGroup.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/patchauto/CPatchSelDecorator.h"
#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "panel/pins/FollowPin.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/scroll/ScrollDecorator.h"
#include "panel/skins/TextStyleScope.h"
#include "patches/PatchParameter_base.h"
#include "patches/files/PatchFiles.h"
#include "platform/gfx/DC.h"
#include "registry/IPlug.h"

namespace quillon {

namespace {
// The notice's size before a device context measures it: a cell of the default style's font.
constexpr std::int32_t kCharWidth = 7;
constexpr std::int32_t kLineHeight = 16;
constexpr std::int32_t kPanelEditGroup = 99;
constexpr std::int32_t kFilesGroup = 100;

// The module's stack, whose context menu offers the module's own commands.
class VstPluginStack final : public CGroupStack {
 public:
  explicit VstPluginStack(Ctl_VST_Plugin& module) : CGroupStack(&module), module_(module) {
    SetFlags(vflag::kOwned, true);
  }
  // The module's own commands are added before the base class adds its entries. Each goes in with
  // the module as its target, not this view, and the group number keeps the panel command apart
  // from the four file commands.
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override {
    struct Item {
      std::int32_t id;
      const char16_t* text;
      std::int32_t group;
    };
    static constexpr Item kItems[] = {{kPanelEditCommand, kPanelEditText, kPanelEditGroup},
                                      {patch_menu::kLoadBank, u"Load Bank", kFilesGroup},
                                      {patch_menu::kSaveBank, u"Save Bank", kFilesGroup},
                                      {patch_menu::kLoadProgram, u"Load Inst", kFilesGroup},
                                      {patch_menu::kSaveProgram, u"Save Inst", kFilesGroup}};
    for (const Item& item : kItems)
      builder.AddCommandItem(&module_, item.id, item.text, item.group, MenuItemKind::plain);
    CGroupStack::BuildContextMenu(builder, x, y);
  }

 private:
  // A plain reference: the module must outlive this view.
  Ctl_VST_Plugin& module_;
};

// The bar's pins bound to the program parameters by name; "{FT_ENUM_LIST}" pins to the list.
void BindProgramBar(CPatchSelDecorator& bar, GuiPatchAutomator& automator) {
  // One row ties a pin of the bar to one field of one parameter. The patch commands take two rows,
  // one for the list of choices and one for the chosen value.
  struct Binding {
    std::int32_t pin;
    std::int32_t handle;
    std::int32_t field;
  };
  using namespace patch_sel_pin;
  static constexpr Binding kBindings[] = {
      {kProgramIn, vst_handle::kProgram, patch_field::kValue},
      {kProgramNameIn, vst_handle::kProgramName, patch_field::kValue},
      {kNamesListIn, vst_handle::kProgramNamesList, patch_field::kValue},
      {kMidiChannelIn, vst_handle::kMidiChannelIn, patch_field::kValue},
      {kCommandsListIn, vst_handle::kPatchCommands, patch_field::kEnumList},
      {kCommandIn, vst_handle::kPatchCommands, patch_field::kValue}};
  // A pin the bar doesn't have is passed over, and the other bindings are still made.
  for (const Binding& b : kBindings)
    if (IGuiPin* pin = bar.FindPin(b.pin)) automator.AddPin(b.handle, b.field, *pin, false);
}

// The bar with its faces: the programs as a list, the patch commands as a "File" menu.
CVisualOb* BuildProgramBar(Ctl_VST_Plugin& module, GuiPatchAutomator& automator) {
  auto* row = new CGroup(&module);
  row->SetFlags(vflag::kOwned, true);
  auto* bar = new CPatchSelDecorator(module.Host().GetProgramCount(), &module);
  bar->SetFlags(vflag::kOwned, true);
  row->AddMember(bar, 0, 0);
  // Done before the list and menu are tied to the bar, so the bar already has its parameters when
  // they connect.
  BindProgramBar(*bar, automator);

  auto* programs = new ui_list_entry3;
  programs->SetFlags(vflag::kOwned, true);
  programs->WriteablePin().SetFromText(u"1");
  // The list works through the bar and not on the parameters: its choice is tied to the bar's
  // program pin and its items to the bar's list of names.
  FollowPin(programs->ChoicePin(), *bar->FindPin(patch_sel_pin::kProgramOut));
  FollowPin(programs->ItemListPin(), *bar->FindPin(patch_sel_pin::kNamesListOut));
  row->AddMember(programs, 0, 1);

  auto* commands = new ui_menu_popup;
  commands->SetFlags(vflag::kOwned, true);
  commands->HeadingPin().SetFromText(u"File");
  commands->MomentaryPin().SetFromText(u"1");
  // The menu's entries come straight from the parameter's enum list, while its choice goes by way
  // of the bar's dropdown pin.
  automator.AddPin(vst_handle::kPatchCommands, patch_field::kEnumList, commands->ItemListPin(),
                   false);
  FollowPin(commands->ChoicePin(), *bar->FindPin(patch_sel_pin::kFileDropdown));
  row->AddMember(commands, 0, 2);
  return row;
}

CVisualOb* BuildBody(Ctl_VST_Plugin& module) {
  VstPluginHost& host = module.Host();
  // A plug-in with its own editor is shown through it; any other gets a generated table of its
  // parameters, with an automator made for that table alone.
  if (host.HasEditor()) {
    auto* editor = new CControlClient_vst2(host, &module);
    module.Attach(editor);  // told when the module goes, so it never calls a gone plug-in
    return editor;
  }
  return new ControlClient_automation2(std::make_unique<GuiPatchAutomator>(module),
                                       module.GetHandle(), true, &module);
}

}  // namespace

PanelNotice::PanelNotice(std::u16string text, CDocOb* model)
    : CPaintObject(model), text_(std::move(text)) {
  SetFlags(vflag::kOwned, true);
}

// Works from the character count alone, as no device context is at hand and the space offered is
// ignored: 12 characters give 84 by 16.
VisualSize PanelNotice::CalcSize(std::int32_t, std::int32_t) {
  const VisualSize size{static_cast<std::int32_t>(text_.size()) * kCharWidth, kLineHeight};
  StoreCalcSize(size);
  return size;
}

void PanelNotice::PaintSelf(platform::DC& dc) {
  skins::TextStyleScope style;
  // Begin changes the device context's text settings and Restore puts them back, so the drawing
  // has to stay between the two.
  style.Begin(GetSkin(), dc, u"tty", -1);
  dc.TextOut(0, 0, text_);
  style.Restore(dc);
}

CVisualOb* BuildVstPluginPanel(Ctl_VST_Plugin& module) {
  VstPluginHost& host = module.Host();
  // The host keeps a single open flag for its editor, so a second panel must not open it again.
  // Tested before anything is built, leaving nothing to take down.
  if (host.IsEditorOpen()) return new PanelNotice(kPanelOpenElsewhere, &module);
  auto* automation = new PatchAutomationDecorator_ui(&module, &module);
  automation->SetFlags(vflag::kOwned, true);
  auto* stack = new VstPluginStack(module);
  automation->SetChild(stack);
  // With no plug-in loaded the stack stays empty, but its context menu still offers the module's
  // commands.
  if (!host.IsLoaded()) return automation;
  // A module without the plug reads the pin's default, "1".
  IPlug* barPlug = module.FindPlugByName(u"Patch Bar On Panel");
  // The bar is built if the plug is absent or its default is exactly "1"; any other text hides it.
  // It binds to the decorator's automator, which is why the decorator is made first.
  if (!barPlug || barPlug->GetDefault() == u"1")
    stack->AddChild(BuildProgramBar(module, *automation->GetPatchAutomator()));
  auto* scroll = new ScrollDecorator(&module);
  // The bar is added to the stack outside this scroll area, so only the editor or table scrolls.
  scroll->SetSizeMode(ScrollDecorator::kSizeModeFollowChild);
  // Room beside a smaller editor or table shows no stale pixels.
  scroll->SetFillOption(true);
  scroll->AddOwnedChild(BuildBody(module));
  stack->AddChild(scroll);
  return automation;
}

}  // namespace quillon
