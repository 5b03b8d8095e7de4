/*
 * Turns a table of one controller code per parameter into lists by controller number, so that an
 * arriving controller leads straight to its parameters. BuildControllerMap makes a complete map,
 * and ControllerMapSlot hands it to readers through one atomic pointer.
 */
#include "hosting/vstplugin/VstControllerMap.h"

namespace quillon {

bool BindsController(std::int32_t code) {
  // The shift keeps the sign: -1 gives type -1 and a learn code gives -2, and neither binds.
  const std::int32_t type = code >> 24;
  const std::int32_t number = code & 0xFFFFFF;
  if (type == kControllerBinding) return number < 128;
  return (type == kRpnBinding || type == kNrpnBinding) && number < 16384;
}

VstControllerMap BuildControllerMap(std::span<const std::int32_t> codes) {
  VstControllerMap map;
  const auto put = [&map](std::int32_t list, ControllerBinding binding) {
    map.lists[static_cast<std::size_t>(list)].push_back(binding);
  };
  // Last parameter first, as the lists have always been filled.
  for (std::size_t j = codes.size(); j-- > 0;) {
    const std::int32_t code = codes[j];
    const std::int32_t type = code >> 24;
    // The loop runs downwards, so the first hit is the highest index and later hits must not
    // replace it.
    if (type == kLearnBinding && map.learner < 0) map.learner = static_cast<std::int32_t>(j);
    if (!BindsController(code)) continue;
    const std::int32_t number = code & 0xFFFFFF;
    const ControllerBinding binding{static_cast<std::int32_t>(j), code};
    if (type == kControllerBinding) {
      put(number, binding);
      // Controller 7 lands in lists 7 and 39.
      if (number < 32) put(number + 32, binding);
    } else {
      const bool rpn = type == kRpnBinding;
      put(rpn ? 101 : 99, binding);
      put(rpn ? 100 : 98, binding);
      put(6, binding);
      put(38, binding);
    }
  }
  return map;
}

void ControllerMapSlot::Publish(VstControllerMap map) {
  // Earlier maps stay owned here because a reader may still hold one. The release store pairs with
  // the acquire in Current, so a reader sees the map fully built.
  published_.push_back(std::make_unique<const VstControllerMap>(std::move(map)));
  current_.store(published_.back().get(), std::memory_order_release);
}

}  // namespace quillon
