#pragma once
// The one process-wide context-menu builder. A right click resets it, every object from the one
// under the mouse up to the root adds its items, TrackMenu sorts them by group and shows the popup
// model (separators between groups, submenus, check marks, greying, a new column every 32 entries);
// the chosen command arrives later as a window command and is run against the item's target.
// Items without an own id are shown as 41301 + their sorted position. Targets that die before the
// command arrives are forgotten (a timer tick can rebuild the panel while the popup is open), and
// commands that match no item are dropped. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/notify/Notifier.h"
#include "panel/menus/ContextMenuItem.h"
#include "platform/gui/Window.h"

namespace quillon {

namespace menu_command {
inline constexpr std::int32_t kFirstRunning = 41301;
inline constexpr std::int32_t kLastRunning = 42300;
// The builder's context after a reset: the view type of a top view.
inline constexpr std::int32_t kDefaultContext = 256;
inline constexpr std::size_t kColumnEntries = 32;
inline bool IsRunning(std::int32_t id) { return id >= kFirstRunning && id <= kLastRunning; }
// The commands a top view or scroll window hands to the builder: the running range and the
// own ids of the patch, about, SoundFont and program items.
bool IsRouted(std::int32_t id);
}  // namespace menu_command

class ContextMenuBuilder : public Notifiable {
 public:
  static ContextMenuBuilder& Instance();
  // Forgets the object as a target of every item of every builder.
  static void ForgetVisual(CVisualOb* object);

  ContextMenuBuilder();
  ~ContextMenuBuilder() override;

  // Sorts, builds the popup and shows it owned by `owner`; false when there is no owner.
  virtual bool TrackMenu(std::int32_t screenX, std::int32_t screenY, platform::Window* owner);
  virtual void AddVisualItem(CVisualOb* target, std::int32_t id, std::u16string text,
                             std::int32_t group, MenuItemKind kind);
  virtual void AddCommandItem(CUG* target, std::int32_t id, std::u16string text, std::int32_t group,
                              MenuItemKind kind);
  virtual void AddVisualItemWithId(CVisualOb* target, std::int32_t id, std::u16string text,
                                   std::int32_t group, MenuItemKind kind);
  virtual std::int32_t GetContext() { return context_; }
  virtual void SetContext(std::int32_t context) { context_ = context; }

  // Deletes the items, context 256, a fresh empty popup.
  void Reset();
  // Running ids: the position id - 41301 when such an item exists; others: the first item with
  // that own id; -1 for none.
  std::int32_t FindItem(std::int32_t commandId) const;
  // A running id; a stale one (beyond the items) is dropped.
  void OnMenuCommand(std::int32_t commandId, std::int32_t x, std::int32_t y);
  // As OnMenuCommand for the item at `position`, a document target getting (-1, -1); -1 drops.
  void RunItem(std::int32_t position, std::int32_t x, std::int32_t y);

  const std::vector<ContextMenuItem>& Items() const { return items_; }
  const platform::Menu& Popup() const { return *popup_; }
  // Where the last menu was shown.
  platform::POINT MenuPoint() const { return menuPoint_; }

  // A document target going away (code 8): its items lose it.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;

 private:
  void Add(ContextMenuItem item);
  void Run(const ContextMenuItem& item, std::int32_t x, std::int32_t y, bool documentPoint);
  void BuildPopup();
  void DetachTargets();

  std::int32_t context_ = menu_command::kDefaultContext;
  std::shared_ptr<platform::Menu> popup_;
  std::vector<ContextMenuItem> items_;
  platform::POINT menuPoint_{};
};

}  // namespace quillon
