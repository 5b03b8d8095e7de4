#pragma once
// Joins the GUI pins of the modules a build step placed (`local`) along the wires of their
// plugs, following wires through structure boundaries. `view` is the top view's map and already
// holds the local entries.
//   - A GUI input wired to a module placed in the same view follows that module's pin at the
//     wired index.
//   - A GUI input wired to a document module's value (a GUI module's feature) follows it through
//     a new converter.
//   - A GUI output wired to a document module's control feeds that control's splitter (made once
//     per control, kept by `view`), so every output wired to one control stays in step with it.
// Adapters exist for enum (16-bit values shown to 32-bit pins), text, bool, float and int values;
// other datatypes, and pins whose value type differs from the far end's, are left as they were. GUI thread only.

namespace quillon {

class GuiPinMap;

void ConnectGuiPins(const GuiPinMap& local, GuiPinMap& view);

}  // namespace quillon
