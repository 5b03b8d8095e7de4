// Any text as module-description XML (the XML a module library or the built-in table carries),
// registered into a registry of its own: types are made or refused with an error box; the boxes
// go to a recorder so that none waits for an answer.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "registry/ModuleFactory.h"
#include "tests/support/MessageBoxRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  static test::ScopedMessageBoxRecorder& boxes = *new test::ScopedMessageBoxRecorder;
  ModuleFactory registry;
  registry.RegisterXml({reinterpret_cast<const char*>(data), size});
  for (const auto& [id, type] : registry.Types()) {
    for (const auto& [index, pin] : type->Plugs()) (void)pin->NameRef();
    for (const auto& [index, pin] : type->GuiPlugs()) (void)pin->NameRef();
  }
  boxes->Clear();
  return 0;
}
