#include "engine/module/FeedbackTrace.h"

namespace quillon {

std::u16string FeedbackTrace::Message() const {
  std::u16string text = kind == kPolyphonicPath
                            ? u"This patch contains a Polyphonic path between two MIDI-CVs (or "
                              u"similar)."
                            : u"This patch contains a FEEDBACK path";
  // No help file ships with the plug-in: say what breaks the loop instead.
  text +=
      u", Please remove.\nThe engine stays stopped until the loop is broken: remove one of "
      u"its wires in the project, then bundle the project again.\n\n";
  return text;
}

}  // namespace quillon
