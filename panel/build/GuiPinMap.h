#pragma once
// The GUI pins a view's modules made, by module: handle -> (module, the visual object holding its
// GUI pins). A top view keeps one for its whole tree; each build step fills a fresh one that is
// then merged into the top view's and joined along the wires (ConnectGuiPins). The map also owns
// the splitters made while joining pins to document controls; they go with the map (Clear),
// which must happen before the visual objects whose pins they follow are deleted.
// GUI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon {

class CUG;
class CVisualOb;
class HasGuiPins;
class in_gui_splitter_base;

class GuiPinMap {
 public:
  struct Entry {
    CUG* module;
    HasGuiPins* pins;
  };

  GuiPinMap();
  ~GuiPinMap();
  GuiPinMap(const GuiPinMap&) = delete;
  GuiPinMap& operator=(const GuiPinMap&) = delete;

  // A handle already entered keeps its first entry.
  void Add(std::int32_t handle, CUG& module, HasGuiPins& pins);
  const Entry* Find(std::int32_t handle) const;
  void Remove(std::int32_t handle);
  // The other map's entries join this one (its splitters stay where they are).
  void Merge(const GuiPinMap& other);
  const std::map<std::int32_t, Entry>& Entries() const { return entries_; }
  void AdoptSplitter(std::unique_ptr<in_gui_splitter_base> splitter);
  // The splitters first (their document controls and targets leave), then the entries.
  void Clear();

 private:
  std::map<std::int32_t, Entry> entries_;
  std::vector<std::unique_ptr<in_gui_splitter_base>> splitters_;
};

// The GUI-pin map of the top view above `object`; null outside a top view.
GuiPinMap* TopViewPins(CVisualOb* object);

}  // namespace quillon
