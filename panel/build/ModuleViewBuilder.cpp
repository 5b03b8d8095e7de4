/*
 * Turns document modules into visual objects on a view and gives them their GUI pins. AddToView
 * picks the surround (frame, title, group) and then has the module build its controls inside it;
 * BuildPanelVisual picks those controls by the module's class, and a structure repeats the process
 * for its child modules. One pin map is handed down through a whole build. ShowInView and
 * AddObjectToView start that map empty, merge it into the top view's and only then connect the
 * pins. Each container is hung in the tree before its content is built, because pin binding looks
 * upwards from the placing view.
 */
#include "panel/build/ModuleViewBuilder.h"

#include <algorithm>
#include <set>

#include "document/modules/CPattSeq.h"
#include "document/modules/CPlugin.h"
#include "document/patchlink/IPatchManager.h"
#include "document/plugs/IPlug.h"
#include "document/structure/CContainer.h"
#include "engine/module/HostControls.h"
#include "panel/build/ConnectGuiPins.h"
#include "panel/build/GuiPinMap.h"
#include "panel/controls/base/ControlParameter.h"
#include "panel/controls/base/IPanelControl.h"
#include "panel/controls/labels/CUGWndTitle.h"
#include "panel/controls/oldsdk/OlderSdkOwnerDrawn.h"
#include "panel/controls/programbox/ProgramBox.h"
#include "panel/controls/text/ctl_step_seq.h"
#include "panel/frames/Ctl_Wnd.h"
#include "panel/frames/control_frame_grab.h"
#include "panel/frames/control_group_auto_size.h"
#include "panel/groups/CGroup.h"
#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/pins/GuiPinDelegates.h"
#include "panel/pins/GuiPinFactory.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/pins/IGuiPin.h"
#include "panel/scroll/ScrollDecorator.h"
#include "panel/views/CMyView.h"
#include "patches/CPatchManager.h"
#include "platform/gfx/Rects.h"
#include "registry/Module_Info.h"

namespace quillon {

namespace {

// The title group stacks its members without gaps; hint from the parent, not hit, owned.
constexpr std::uint32_t kTitleGroupFlags = 0x81100;
constexpr std::int32_t kScrollSizeMode = 3;
constexpr char16_t kBlankTitle[] = u"   ";
constexpr char16_t kTitleStyle[] = u"control_label";

// A missing plug counts as off, so a lookup's result can be passed in unchecked. The text must be
// exactly "1".
bool DefaultIsOne(IPlug* plug) { return plug && plug->GetDefault() == u"1"; }
bool HasLine(IPlug* plug) { return plug && !plug->GetLines().empty(); }

// A sub-structure's controls show on a panel while its "Controls on Parent" input reads 1 or is
// wired, or its output is wired; on a structure view while "Controls on Module" reads 1 or is
// wired.
bool StructureControlsShown(CContainer& structure, std::int32_t viewType) {
  if (viewType == kPanelView) {
    IPlug* onParent = structure.GetPlug(2);
    return DefaultIsOne(onParent) || HasLine(onParent) || HasLine(structure.GetPlug(0));
  }
  IPlug* onModule = structure.FindPlugByName(u"Controls on Module");
  return DefaultIsOne(onModule) || HasLine(onModule);
}

// The module's title (or a blank where it keeps it off the panel) as the first member of `group`.
void AddTitle(CUG& module, CGroupStack& group, bool showTitle) {
  const bool onPanel = group.GetViewType() == kPanelView;
  CMyTextLabel* label = nullptr;
  // The blank label is used on the panel only; on a structure view the module's real title shows
  // whatever `showTitle` says.
  if (onPanel && !showTitle) {
    label = new CMyTextLabel(kBlankTitle, {}, true);
  } else {
    auto* title = new CUGWndTitle(&module);
    title->SetStyleFlag2(module.IsDisabledByte());
    title->SetText(module.GetTitle());
    title->SetStyleName(kTitleStyle);
    // Only the real title is attached to the module; the blank shows fixed text and has nothing to
    // follow.
    module.Attach(title);
    label = title;
  }
  if (onPanel) {
    label->SetTransparent(true);
    label->SetCentred(true);
    label->SetFlags(vflag::kNoHitTest, true);
  }
  group.AddOwnedChild(label);
}

void AddStructureToPanel(CContainer& structure, CVisualOb& view, GuiPinMap& pins) {
  if (!StructureControlsShown(structure, kPanelView)) return;
  auto* frame = new control_frame_grab(&structure, structure.GetRect(kPanelView));
  // The frame joins the view before the structure builds into it, so that bindings made during the
  // build can climb past the frame to the patch automation above.
  view.AddOwnedChild(frame);
  structure.BuildPanelVisual(frame, pins);
  frame->SetSelected(structure.IsSelected());
}

void BuildStructurePanel(CContainer& structure, CVisualOb& view, GuiPinMap& pins) {
  if (!StructureControlsShown(structure, view.GetViewType())) {
    // On the structure view a structure with programs of its own shows its program box instead.
    if (view.GetViewType() == kStructureView && structure.HasPatchAutomator())
      ProgramBox::AddTo(view, structure);
    return;
  }
  const platform::POINT origin = structure.GetPanelOrigin();
  auto* group = new control_group_auto_size(&structure, origin.x, origin.y);
  group->ControlsOnParentOut().SetValueSilently(structure.GetControlsOnParentOption());
  group->SetFlags(vflag::kCentreInColumn, true);
  if (structure.HasPatchAutomator()) {
    // A structure with patches of its own gets this decorator between the view and its group,
    // which puts the structure's automation above every module in the group.
    auto* automation = new PatchAutomationDecorator_ui(
        dynamic_cast<CPatchManager*>(structure.GetPatchManager()), &structure);
    automation->SetChild(group);
    view.AddOwnedChild(automation);
  } else {
    view.AddOwnedChild(group);
  }
  // The structure's own pins are placed from `view`, which lies outside its decorator, so they
  // bind to the automation further out. The modules below are added to `group` and so have the
  // structure's own automation above them. Both use the same `pins`, which lets wires cross the
  // structure's edge.
  BuildGuiPins(structure, view, *group, pins);
  for (CDocOb* child : structure.GetChildren())
    if (auto* module = dynamic_cast<CUG*>(child)) module->AddToView(group, pins);
}

// The GUI view the module's type makes, adopted by `view`, with its GUI pins.
void BuildTypeVisual(CUG& module, CVisualOb& view, GuiPinMap& pins) {
  Module_Info* type = module.GetModuleType();
  CVisualOb* visual = type ? type->CreateGuiVisual() : nullptr;  // a newer-SDK GUI half's host too
  // A module without a type, or whose type makes no visual, adds nothing to the view and files no
  // pins.
  if (!visual) return;
  view.AddOwnedChild(visual);
  // The pins are made, bound and given their defaults before SetModel and Attach run, so both find
  // the visual with its pins in place.
  if (auto* holder = dynamic_cast<HasGuiPins*>(visual)) BuildGuiPins(module, view, *holder, pins);
  visual->SetModel(&module);
  module.Attach(visual);
}

}  // namespace

// Works in two passes: the first makes the missing pins, the second gives them values. A value
// that reaches the view through one pin's delegate thus finds the other pins already made.
void BuildGuiPins(CUG& module, CVisualOb& placingView, HasGuiPins& moduleView, GuiPinMap& pins) {
  pins.Add(module.GetHandle(), module, moduleView);
  std::vector<IPlug*> plugs;
  for (IPlug* plug : module.Plugs())
    if (plug->IsGuiPin() && !plug->IsSpare() && !plug->IsIoPlug()) plugs.push_back(plug);
  for (IPlug* plug : plugs) {
    // A pin the view made for itself is kept as it is and gets no update delegate here, but the
    // second pass still binds it or sets its default.
    if (moduleView.FindPin(plug->GetPinIndex())) continue;
    const ClassFactory* factory = GuiPinFactoryTable(plug->GetDatatype());
    // A datatype without a factory leaves the plug without a pin; the second pass then finds none
    // and skips it.
    if (!factory) continue;
    std::unique_ptr<IGuiPin> pin = factory->CreatePin(plug->GetDirection(), plug->IsPolyphonic());
    // release() empties `pin`, so the address is kept here to reach the new pin afterwards. It is
    // used only once AddPin has accepted the pin.
    IGuiPin* made = pin.get();
    if (!moduleView.AddPin(plug->GetPinIndex(), pin.release(), true)) continue;
    if (auto* owned = dynamic_cast<GuiPin*>(made))
      owned->AddDelegate(new GuiPinUpdateDelegate_C(moduleView, plug->GetPinIndex()));
  }
  IPatchManager* manager = module.GetPatchManager();
  for (IPlug* plug : plugs) {
    IGuiPin* pin = moduleView.FindPin(plug->GetPinIndex());
    if (!pin) continue;
    // The three cases exclude each other: a parameter or host-control plug that cannot be bound
    // for want of a patch manager does not fall through to the default text.
    if (plug->IsParameterPin()) {
      if (manager)
        BindToField(&placingView,
                    GuiFieldsOf(manager->FindParameter(module, plug->GetParameterId())),
                    plug->GetParameterField(), *pin, plug->IsPolyphonic());
    } else if (plug->IsHostConnected()) {
      std::int32_t id = plug->GetHostControlId();
      // An id of -1 is replaced by a lookup on the plug's name.
      if (id == -1) id = LookupHostControl(plug->GetName());
      auto* parent = dynamic_cast<CUG*>(module.GetParent());
      // The host control is asked for on behalf of the structure around the module, hence the need
      // for a parent. A negative field number is raised to field 0, so -1 binds like 0.
      if (manager && parent)
        BindToField(&placingView, GuiFieldsOf(manager->GetHostControlParameter(id, false, *parent)),
                    std::max(0, plug->GetParameterField()), *pin, plug->IsPolyphonic());
    } else if (pin->GetDirection() == kGuiPinIn && !plug->HasLineToEnabledModule()) {
      // A line to a disabled module does not count as wired, so such an input still gets its
      // default. An input with a line to an enabled module is left for the joining step to feed.
      pin->SetFromText(plug->GetDefault());
    }
  }
}

void ModuleViewBuilder::AddToView(CUG& module, CVisualOb& view, GuiPinMap& pins) const {
  const std::int32_t viewType = view.GetViewType();
  const ModuleFlags flags = module.GetModuleFlags();
  // The view type doubles as a bit in the module's flags: 128 for the panel, 256 for the structure
  // view. A module whose flags hold 256 but not 128 is therefore skipped on a panel.
  if ((flags.Bits() & static_cast<std::uint32_t>(viewType)) == 0) return;
  // On the panel a structure leaves here and gets a frame without a title group; on a structure
  // view it carries on below like other modules.
  if (auto* structure = dynamic_cast<CContainer*>(&module); structure && viewType == kPanelView)
    return AddStructureToPanel(*structure, view, pins);
  // Leaving before a frame is made keeps an empty frame from standing where the module has no
  // face.
  if (auto* older = dynamic_cast<CPlugin2*>(&module); older && !older->HasFaceOn(viewType)) return;

  CVisualOb* frame = nullptr;
  bool titleGroup = false, showTitle = false, markFill = false;
  if (viewType == kPanelView) {
    if (flags.Has(ModuleFlag::noPanelFrame)) {
      // No frame: the controls go straight into the view.
    } else if (flags.Has(ModuleFlag::showOnPanelSwitch)) {
      // A module without the switch pin is never shown.
      if (!DefaultIsOne(module.FindPlugByName(u"Show On Panel"))) return;
      // The frame is made only inside a sub-structure's group. Placed anywhere else, such a module
      // keeps `frame` null and its controls go straight into the view.
      if (dynamic_cast<control_group_auto_size*>(&view)) {
        frame = new control_frame_grab(&module, module.GetRect(kPanelView));
        markFill = true;
      }
    } else {
      // The pin, where there is one, overrides the module's own setting. With the pin at "0" the
      // group is still made, with a blank label above the controls; without the pin, a false
      // ShowTitleOnPanel gives no group at all and the frame holds the controls.
      if (IPlug* plug = module.FindPlugByName(u"Show Title On Panel")) {
        titleGroup = true;
        showTitle = DefaultIsOne(plug);
      } else {
        titleGroup = showTitle = module.ShowTitleOnPanel();
      }
      frame = new control_frame_grab(&module, module.GetRect(kPanelView));
    }
  } else {
    frame = new Ctl_Wnd(&module, module.GetRect(viewType));
    titleGroup = showTitle = true;
  }

  // `container` moves inwards as layers are added, from the view to the frame to the title group,
  // and ends as the place where the controls go.
  CVisualOb* container = &view;
  CGroupStack* group = nullptr;
  if (frame) {
    // Added before anything is put inside, so that the controls built later can reach the view and
    // its ancestors through their parents.
    view.AddOwnedChild(frame);
    container = frame;
  }
  if (frame && titleGroup) {
    group = new CGroupStack();
    group->SetSpacing(0, 0);
    group->SetFlags(kTitleGroupFlags, true);
    frame->AddOwnedChild(group);
    AddTitle(module, *group, showTitle);
    container = group;
  }
  // Comes after AddTitle, so that the title stays the group's first member and the controls follow
  // it.
  module.BuildPanelVisual(container, pins);
  if (!frame) return;
  if (markFill) frame->SetFlags(vflag::kFillColumn, true);
  // A face can set size flags on its container while it is being built, so the group's flags are
  // read only now. Cleared bits are copied as well as set ones.
  if (group)
    for (const std::uint32_t bit : {vflag::kKeepWidth, vflag::kKeepHeight})
      frame->SetFlags(bit, group->TestFlags(bit));
  frame->SetSelected(module.IsSelected());
}

// The first matching class wins, and the visual of the module's type is the last resort. Only the
// structure and the type visual take `pins` further; the faces of panel controls, older modules
// and sequencers file no GUI pins here.
void ModuleViewBuilder::BuildPanelVisual(CUG& module, CVisualOb& view, GuiPinMap& pins) const {
  if (auto* structure = dynamic_cast<CContainer*>(&module))
    return BuildStructurePanel(*structure, view, pins);
  if (auto* control = dynamic_cast<IPanelControl*>(&module)) return control->BuildPanelView(&view);
  if (auto* older = dynamic_cast<CPlugin2*>(&module)) {
    OlderSdkOwnerDrawn::AddFaceTo(view, *older);
    return;
  }
  if (auto* sequencer = dynamic_cast<CPattSeq*>(&module)) {
    // The sequencer's face holds its place on the panel; elsewhere it has none.
    if (view.GetViewType() == kPanelView)
      view.AddOwnedChild(
          new ctl_step_seq(*sequencer, static_cast<std::uint8_t>(sequencer->FaceStyle())));
    return;
  }
  BuildTypeVisual(module, view, pins);
}

void ModuleViewBuilder::ShowInView(CContainer& structure, CVisualOb& topView) const {
  // The tree grows as top view, automation, group, then the panel view, with the scroll window
  // around the panel where there is one.
  auto* automation = new PatchAutomationDecorator_ui(
      dynamic_cast<CPatchManager*>(structure.GetPatchManager()), &structure);
  topView.AddOwnedChild(automation);
  auto* panel = new CMyView(&structure);
  CVisualOb* shown = panel;
  if (!topView.TestFlags(vflag::kNoScrollWindow)) {
    auto* scroll = new ScrollDecorator(&structure);
    scroll->SetSizeMode(kScrollSizeMode);
    scroll->SetTabIndex(1);
    scroll->AddOwnedChild(panel);
    // The position kept by the structure for this view type is restored once the panel is inside
    // the scroll window.
    const platform::POINT at = structure.GetScrollPosition(topView.GetViewType());
    scroll->SetScrollPosition(at.x, at.y);
    shown = scroll;
  }
  auto* group = new CGroup();
  group->SetSpacing(0, 0);
  group->SetFlags(vflag::kAutoSize, true);
  automation->SetChild(group);
  // From here the panel has the automation and the top view above it. The modules are added only
  // after this, since their pins are bound through that chain.
  group->AddMember(shown, 0, 0);
  GuiPinMap local;
  for (CDocOb* child : structure.GetChildren())
    if (auto* module = dynamic_cast<CUG*>(child)) module->AddToView(panel, local);
  if (GuiPinMap* top = TopViewPins(&topView)) {
    // Merging comes first so that the top map already knows both ends of a wire between two new
    // modules. `local` then tells which modules are new, and the top map supplies partners from
    // earlier builds.
    top->Merge(local);
    ConnectGuiPins(local, *top);
  }
}

void AddObjectToView(CDocOb& object, CVisualOb& view) {
  auto* module = dynamic_cast<CUG*>(&object);
  // A module with the "Show On Panel" switch is not added by this route.
  if (!module || module->GetModuleFlags().Has(ModuleFlag::showOnPanelSwitch)) return;
  // AddToView does not report what it added, so the children present beforehand are remembered and
  // the new ones are found by comparison.
  std::set<CVisualOb*> before;
  {
    // The iterator lives in its own block, so it is gone before AddToView changes the list of
    // children.
    auto it = view.CreateChildIterator();
    for (it->First(); !it->IsDone(); it->Next()) before.insert(it->Current());
  }
  GuiPinMap local;
  module->AddToView(&view, local);
  if (GuiPinMap* top = TopViewPins(&view)) {
    top->Merge(local);
    ConnectGuiPins(local, *top);
  }
  // In a hidden view the new children are left unsized and unshown.
  if (!view.TestFlags(vflag::kVisible)) return;
  const std::int32_t viewType = view.GetViewType();
  auto it = view.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    CVisualOb* child = it->Current();
    if (before.count(child) || child->TestFlags(vflag::kVisible)) continue;
    const VisualSize size = child->CalcSize(kUnbounded, kUnbounded);
    const platform::RECT r = child->GetRect();
    // The top left corner stays and the measured size sets the rest: a child at (10, 20) measuring
    // 60 x 40 gets the rectangle 10, 20, 70, 60.
    const platform::RECT sized{r.left, r.top, r.left + size.cx, r.top + size.cy};
    child->SetRect(sized);
    // An empty rectangle means the module has no place on this kind of view yet. One that is
    // already set is left alone, so the layout kept in the document is not overwritten.
    if (CDocOb* model = child->GetModel();
        model && platform::IsRectEmpty(model->GetRect(viewType))) {
      // The module's rectangle excludes the grab frame's border, so the margin is taken off again.
      // With a margin of 4, the child rectangle 10, 20, 70, 60 would be stored as 14, 24, 66, 56.
      const std::int32_t m =
          dynamic_cast<control_frame_grab*>(child) ? control_frame_grab::kMargin : 0;
      model->SetRect(viewType, platform::InflateRect(sized, -m, -m));
    }
    // Shown last, once it has its final rectangle.
    child->Show();
  }
}

const ModuleViewLink& PanelModuleViewLink() {
  // Built on the first call; the language makes that initialisation safe across threads, and the
  // builder holds no state, so one const object serves all callers.
  static const ModuleViewBuilder builder;
  return builder;
}

}  // namespace quillon
