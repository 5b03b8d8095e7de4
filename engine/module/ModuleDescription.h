#pragma once
// What a module takes from its document beyond its pins, handed to the module once its pins are
// made (ug_base::SetupFromDescription): its enum lists and the link the two sides share
// (ModuleLink.h). The document layer fills it while it builds the graph; modules never see the
// document itself. GUI thread, while the graph is built.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/module/ModuleLink.h"

namespace quillon {

struct ModuleDescription {
  // Per DSP pin, in pin order: the enum list an enum pin offers or takes from its wire ("" for
  // other datatypes and unwired automatic lists).
  std::vector<std::u16string> listTexts;
  // What the document module shares with its DSP module (null: nothing).
  std::shared_ptr<ModuleLink> link;

  // The link as the type the DSP module expects; null when there is none or it is another kind.
  template <class T>
  std::shared_ptr<T> Link() const {
    return std::dynamic_pointer_cast<T>(link);
  }

  const std::u16string& ListText(std::int32_t pin) const {
    static const std::u16string kNone;
    return pin >= 0 && static_cast<std::size_t>(pin) < listTexts.size()
               ? listTexts[static_cast<std::size_t>(pin)]
               : kNone;
  }
};

}  // namespace quillon
