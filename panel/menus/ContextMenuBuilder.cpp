/*
 * Gathers menu entries from several contributors into one list, turns the sorted list into a popup
 * model, and later maps a command id back to an entry and its target. TrackMenu's sort fixes the
 * positions that running ids stand for, so the list must keep its order from then until the
 * command has run. Document targets are watched through Attach and Detach, while visual targets
 * are cleared by ForgetVisual, which walks the list of live builders.
 */
#include "panel/menus/ContextMenuBuilder.h"

#include <algorithm>
#include <vector>

#include "document/modules/CUG.h"
#include "panel/visual/CVisualOb.h"

namespace quillon {

namespace {
// Every live builder: a visual object that goes must leave all of them, not only the last made.
std::vector<ContextMenuBuilder*>& Builders() {
  static std::vector<ContextMenuBuilder*> builders;
  return builders;
}
}  // namespace

// The own-id ranges have gaps: 34913, 34914, 34925 and 34926 answer false.
bool menu_command::IsRouted(std::int32_t id) {
  return (id >= 34909 && id <= 34912) || (id >= 34915 && id <= 34924) ||
         (id >= 34927 && id <= 35055) || IsRunning(id);
}

ContextMenuBuilder& ContextMenuBuilder::Instance() {
  // The constructor calls Builders(), so that static list is finished first and destroyed later
  // than this object; the destructor can still erase itself from it at exit.
  static ContextMenuBuilder builder;
  return builder;
}

void ContextMenuBuilder::ForgetVisual(CVisualOb* object) {
  for (ContextMenuBuilder* builder : Builders())
    for (ContextMenuItem& item : builder->items_)
      if (item.visualTarget == object) item.visualTarget = nullptr;
}

ContextMenuBuilder::ContextMenuBuilder() : popup_(std::make_shared<platform::Menu>()) {
  Builders().push_back(this);
}

ContextMenuBuilder::~ContextMenuBuilder() {
  DetachTargets();
  std::erase(Builders(), this);
}

void ContextMenuBuilder::DetachTargets() {
  // Add attaches once per item, so a target with three items gets three Detach calls here.
  for (const ContextMenuItem& item : items_)
    if (item.documentTarget) item.documentTarget->Detach(this);
}

void ContextMenuBuilder::Reset() {
  // Must come before the clear, because the items are the only record of which targets were
  // attached.
  DetachTargets();
  items_.clear();
  context_ = menu_command::kDefaultContext;
  popup_ = std::make_shared<platform::Menu>();
}

void ContextMenuBuilder::Add(ContextMenuItem item) {
  if (item.documentTarget) item.documentTarget->Attach(this);
  items_.push_back(std::move(item));
}

void ContextMenuBuilder::AddVisualItem(CVisualOb* target, std::int32_t id, std::u16string text,
                                       std::int32_t group, MenuItemKind kind) {
  Add({group, id, std::move(text), nullptr, target, kind, false});
}

void ContextMenuBuilder::AddCommandItem(CUG* target, std::int32_t id, std::u16string text,
                                        std::int32_t group, MenuItemKind kind) {
  Add({group, id, std::move(text), target, nullptr, kind, true});
}

void ContextMenuBuilder::AddVisualItemWithId(CVisualOb* target, std::int32_t id,
                                             std::u16string text, std::int32_t group,
                                             MenuItemKind kind) {
  Add({group, id, std::move(text), nullptr, target, kind, true});
}

void ContextMenuBuilder::OnNotify(Notifier* source, std::int32_t code, std::int32_t) {
  if (code != Notifier::kDestroyed) return;
  // The items stay in the list with a null target, since removing them would shift the positions
  // behind running ids already shown.
  for (ContextMenuItem& item : items_)
    if (item.documentTarget && static_cast<Notifier*>(item.documentTarget) == source)
      item.documentTarget = nullptr;
  source->Detach(this);
}

bool ContextMenuBuilder::TrackMenu(std::int32_t screenX, std::int32_t screenY,
                                   platform::Window* owner) {
  // Stable, so entries of one group keep the order they were added in, which also keeps a
  // submenu's start, entries and end in sequence when they share a group. Groups 2, 1, 2 added as
  // A, B, C become B, A, C, and B gets 41301.
  std::stable_sort(
      items_.begin(), items_.end(),
      [](const ContextMenuItem& a, const ContextMenuItem& b) { return a.group < b.group; });
  BuildPopup();
  menuPoint_ = {screenX, screenY};
  // Even without an owner the items are sorted and the popup model is built by now.
  if (!owner) return false;
  owner->TrackPopup(popup_, {screenX, screenY});
  return true;
}

void ContextMenuBuilder::BuildPopup() {
  popup_->items.clear();
  std::vector<platform::Menu*> open;
  platform::Menu* current = popup_.get();
  std::int32_t running = menu_command::kFirstRunning;
  bool haveGroup = false;
  std::int32_t group = 0;
  std::size_t column = 0;
  for (const ContextMenuItem& item : items_) {
    // Counts every item, including separators and submenu marks that show no id, so that id -
    // 41301 is the index in items_. Plain, separator, plain gives the plain entries 41301 and
    // 41303.
    const std::int32_t runningId = running++;
    if ((!haveGroup || item.group != group) && !current->items.empty())
      popup_->items.push_back({.separator = true});
    haveGroup = true;
    group = item.group;
    switch (item.kind) {
      case MenuItemKind::submenuStart: {
        auto submenu = std::make_shared<platform::Menu>();
        current->items.push_back({.text = item.text, .submenu = submenu});
        current = submenu.get();
        open.push_back(current);
        column = 0;
        continue;
      }
      case MenuItemKind::submenuEnd:
        // An end without a matching start leaves the top-level popup current.
        if (!open.empty()) open.pop_back();
        current = open.empty() ? popup_.get() : open.back();
        column = 0;
        continue;
      case MenuItemKind::separator:
        current->items.push_back({.separator = true});
        continue;
      default:
        break;
    }
    // Past the running range a choice could not be routed back to its item: left out.
    if (!item.ownId && !menu_command::IsRunning(runningId)) continue;
    platform::MenuItem entry{.text = item.text, .id = item.ownId ? item.id : runningId};
    // The 33rd entry in a row starts a new column and counts as its first, hence the 1.
    if (column == menu_command::kColumnEntries) {
      entry.columnBreak = true;
      column = 1;
    } else {
      ++column;
    }
    entry.checked = item.kind == MenuItemKind::checked;
    entry.greyed = item.kind == MenuItemKind::greyed;
    current->items.push_back(std::move(entry));
  }
}

std::int32_t ContextMenuBuilder::FindItem(std::int32_t commandId) const {
  const auto count = static_cast<std::int32_t>(items_.size());
  if (menu_command::IsRunning(commandId)) {
    const std::int32_t position = commandId - menu_command::kFirstRunning;
    // With two items, 41303 gives position 2 and is answered with -1.
    return position < count ? position : -1;
  }
  for (std::int32_t i = 0; i < count; ++i)
    if (items_[i].id == commandId) return i;
  return -1;
}

void ContextMenuBuilder::OnMenuCommand(std::int32_t commandId, std::int32_t x, std::int32_t y) {
  const std::int32_t position = FindItem(commandId);
  if (position >= 0) Run(items_[position], x, y, true);
}

void ContextMenuBuilder::RunItem(std::int32_t position, std::int32_t x, std::int32_t y) {
  if (position < 0 || position >= static_cast<std::int32_t>(items_.size())) return;
  Run(items_[position], x, y, false);
}

void ContextMenuBuilder::Run(const ContextMenuItem& item, std::int32_t x, std::int32_t y,
                             bool documentPoint) {
  // A copy: the target's handler may reset the builder.
  const ContextMenuItem chosen = item;
  if (chosen.visualTarget) {
    // Without an own id the target gets the contributor's id plus 41301, not the sorted position:
    // id 2 arrives as 41303 wherever it was shown. An item whose target was forgotten takes
    // neither branch.
    const std::int32_t id = chosen.ownId ? chosen.id : chosen.id + menu_command::kFirstRunning;
    chosen.visualTarget->OnContextCommand(id, x, y);
  } else if (chosen.documentTarget) {
    chosen.documentTarget->OnMenuCommand(context_, chosen.id, documentPoint ? x : -1,
                                         documentPoint ? y : -1);
  }
}

}  // namespace quillon
