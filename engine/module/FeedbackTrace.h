#pragma once
// A path in the DSP graph that must not exist, as the wires along it: a feedback loop found by the
// execution sort, or a polyphonic signal that reaches a voice allocator. Thrown by value while the
// graph is built (GUI thread); the engine start catches it, shows Message() and stays stopped. The
// wires belong to the graph: read them before the graph is taken down.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

class PlugConnection;

class FeedbackTrace {
 public:
  enum Kind : std::int32_t { kFeedbackLoop = 1, kPolyphonicPath = 3 };

  FeedbackTrace(Kind kind, PlugConnection* closingWire) : kind(kind), connections{closingWire} {}

  // The text shown to the user for this kind of path.
  std::u16string Message() const;

  Kind kind;
  // The wire that closed the path first, then each wire back along it.
  std::vector<PlugConnection*> connections;
};

}  // namespace quillon
