#pragma once
// Whether a module that is not per voice only watches the voices it is fed (a scope, a meter):
// it is flagged noVoiceMutes and passes nothing on, its audio outputs reaching only such
// watchers. The voices then do not leave through it, so it gets no voice mutes and the voice
// monitor does not listen there. A module so flagged that passes the voices on (a "Monitor" in
// front of the outputs) is where they leave, like any other. While the graph is built.

namespace quillon {

class ug_base;

bool IsVoiceTap(const ug_base& module);

}  // namespace quillon
