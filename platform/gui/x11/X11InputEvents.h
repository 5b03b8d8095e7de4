#pragma once
// The user's input among an X connection's events: what a connection that holds input back keeps
// in its order. Any thread (pure).

#include <optional>

union _XEvent;

namespace quillon::platform {

// The server's time of an input event; none for focus events and others.
std::optional<unsigned long> InputTime(const _XEvent& event);
// Keys, buttons, motion, crossing and focus.
bool IsInput(const _XEvent& event);
// The server's milliseconds wrap around: the nearer way round counts.
bool EarlierTime(unsigned long a, unsigned long b);

}  // namespace quillon::platform
