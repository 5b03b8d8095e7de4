/*
 * Keeps the handle-to-pins table of a view tree, owns the splitters joined to it, and finds the
 * table that serves a visual by climbing its parents.
 */
#include "panel/build/GuiPinMap.h"

#include "document/features/in_gui_splitter.h"
#include "panel/views/CQuillonViewBase.h"

namespace quillon {

GuiPinMap::GuiPinMap() = default;

GuiPinMap::~GuiPinMap() { Clear(); }

void GuiPinMap::Add(std::int32_t handle, CUG& module, HasGuiPins& pins) {
  entries_.emplace(handle, Entry{&module, &pins});
}

const GuiPinMap::Entry* GuiPinMap::Find(std::int32_t handle) const {
  const auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : &it->second;
}

void GuiPinMap::Remove(std::int32_t handle) { entries_.erase(handle); }

void GuiPinMap::Merge(const GuiPinMap& other) {
  // On a handle that both maps hold, this map's entry stays and the other's is passed over.
  for (const auto& [handle, entry] : other.entries_) entries_.emplace(handle, entry);
}

void GuiPinMap::AdoptSplitter(std::unique_ptr<in_gui_splitter_base> splitter) {
  splitters_.push_back(std::move(splitter));
}

void GuiPinMap::Clear() {
  splitters_.clear();
  entries_.clear();
}

GuiPinMap* TopViewPins(CVisualOb* object) {
  // The walk tests `object` itself first, so a top view passed in gives its own map.
  for (; object; object = object->GetParent())
    if (auto* top = dynamic_cast<CQuillonViewBase*>(object)) return &top->GuiPins();
  return nullptr;
}

}  // namespace quillon
