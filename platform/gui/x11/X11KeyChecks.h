#pragma once
// Keys of an editor's connection that may belong to another editor of ours. The server's focus
// stays on an editor's box until another editor's thread has read a press in its own window (and
// moved the focus), so the keys typed right after that press still come here. Such a key waits,
// with the input that comes after it, in its order: a marker goes through the server to each
// other editor's connection on the display, which the server delivers after any press it sent
// there before, and that connection answers it once it has read it (X11Connection takes the
// keyboard for a press as it reads it). Once every marker is answered, the presses typed before
// the key have taken the keyboard and the key goes on (X11Window::OnKey refuses it when it was
// typed after another editor's press; one typed in the same millisecond as the press counts as
// typed before it). A press waits in turn while another editor holds a key typed no later, so
// that the key lands before the press ends its box. An editor idled neither within kUnidled nor
// (on this thread) within its last few pumps is not waited for (a host that stopped idling it, a
// lost connection). Nothing ever blocks: the editors may share one host thread. GUI thread of the
// connection.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace quillon::platform {

class X11KeyChecks {
 public:
  static constexpr std::chrono::milliseconds kUnidled{500};

  explicit X11KeyChecks(_XDisplay* display);
  // Leaves the other editors: their markers go nowhere any more.
  ~X11KeyChecks();
  X11KeyChecks(const X11KeyChecks&) = delete;
  X11KeyChecks& operator=(const X11KeyChecks&) = delete;

  // The connection serves an editor, whose window (made on the connection) takes the markers:
  // the others' keys wait for its presses.
  void Join(unsigned long window);
  // That window goes (0: any): the connection leaves until another joins.
  void Leave(unsigned long window = 0);
  // At the start of each pump: the editor is idled.
  void Pumped();
  // Whether the event is another editor's marker (a place in the input's order).
  bool IsMarker(const _XEvent& event) const;
  // Keeps the event: a key for a window inside a host's (`hosted`) while other editors are open,
  // a press while another editor holds a key typed no later (its box closes only after that key
  // went in, also on a thread the editors share), or input after one kept; whether it did.
  bool Hold(const _XEvent& event, bool hosted);
  // A marker answered; false for any other event.
  bool Answer(const _XEvent& event);
  // Markers for the kept input not yet asked about, once the answers to those before are in.
  void Ask();
  // The kept input whose markers were all answered, to `handle` in order, while `go` holds.
  void TakeUp(const std::function<bool()>& go, const std::function<void(_XEvent&)>& handle);
  // The keys for `window` at the head of the kept input, to `handle` in order without waiting for
  // the answers: the window goes (its box commits), and they would go with it. One typed after
  // another editor's press that editor has read is refused there as ever.
  void TakeKeysOf(unsigned long window, const std::function<void(_XEvent&)>& handle);
  // Whether a key typed no later than server time `time` waits here.
  bool HoldsKeyBy(unsigned long time) const;

  struct Member;

 private:
  // Whether every editor asked answered the check under way, or is no longer idled.
  bool Answered();
  // Whether the event is a press that another editor's key, typed no later, still waits before.
  bool AfterOthersKeys(const _XEvent& event) const;
  // The first key kept, for the others.
  void Publish();
  // The first event kept, taken out.
  std::shared_ptr<_XEvent> TakeFirst();

  _XDisplay* display_;
  unsigned long markerType_ = 0;
  std::shared_ptr<Member> self_;  // once joined
  std::deque<std::shared_ptr<_XEvent>> held_;
  // The check under way: the first `covered_` kept events wait for the answers to marker `asked_`
  // from each of `askedOf_`.
  std::size_t covered_ = 0;
  std::uint64_t asked_ = 0;
  bool answered_ = false;
  // The latest key let through after a check: a key typed no later (as an input method's server
  // sends back the keys it took) needs none.
  unsigned long checkedTo_ = 0;
  bool checked_ = false;
  std::vector<std::weak_ptr<Member>> askedOf_;
};

}  // namespace quillon::platform
