#include "engine/module/FeedbackTrace.h"

namespace quillon {

std::u16string FeedbackTrace::Message() const {
  std::u16string text = kind == kPolyphonicPath
                            ? u"This patch contains a Polyphonic path between two MIDI-CVs (or "
                              u"similar)."
                            : u"This patch contains a FEEDBACK path";
  text +=
      u", Please remove.\nSee 'Tutorials - Tricks and Traps' in the Help "
      u"File.\n\n";
  return text;
}

}  // namespace quillon
