/*
 * Input that may have to wait is queued in held_, a numbered marker is sent to the other editors,
 * and the covered head of the queue is handed on once they have answered. The editors find each
 * other through a process-wide list under a lock, and tell each other their progress through
 * atomics in their Member records, so no thread waits for another. A connection calls Join first;
 * then Pumped, Hold, Answer, Ask and TakeUp work together from its event loop, where Ask starts a
 * new check after the one before is used up.
 */
#include "platform/gui/x11/X11KeyChecks.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gui/x11/X11InputEvents.h"

namespace quillon::platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kMarkerName = "QUILLON_KEY_CHECK";

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

bool IsKey(const XEvent& event) { return event.type == KeyPress || event.type == KeyRelease; }
bool IsPress(const XEvent& event) {
  return event.type == ButtonPress && event.xbutton.button == Button1;
}

// The pumps of editors' connections on this thread so far.
thread_local std::uint64_t tCheckedPumps = 0;
// With 8, a member last pumped at this thread's count 100 passes for idled up to count 107; at 108
// the clock alone decides.
constexpr std::uint64_t kUnidledPumps = 8;

// Numbers markers across connections: an answer to a later one was read after the earlier one
// was sent, so it answers that one too.
std::atomic<std::uint64_t> gMarkers{0};

}  // namespace

// Other threads read this record. The display and window are set before it is listed and stay as
// they are; what changes later is atomic.
struct X11KeyChecks::Member {
  std::string display;
  unsigned long window = 0;  // the member's own, for the markers to it
  std::atomic<std::uint64_t> answered{0};
  std::atomic<std::int64_t> pumped{NowMs()};
  // The thread that pumped it last, and that thread's pump count then.
  std::atomic<std::thread::id> thread{};
  std::atomic<std::uint64_t> pumpedAt{0};
  // The first key it holds (1 << 32 | its time), 0: none.
  std::atomic<std::uint64_t> firstKey{0};

  // Pumped lately, by the clock or, on this thread, within its last few pumps: however slowly a
  // loaded machine pumps, an editor idled beside ours keeps its place.
  bool Idled(std::int64_t now) const {
    return now - pumped.load() < X11KeyChecks::kUnidled.count() ||
           (thread.load() == std::this_thread::get_id() &&
            tCheckedPumps - pumpedAt.load() < kUnidledPumps);
  }
};

namespace {

// The editors' connections of the process, across threads.
struct Members {
  std::mutex lock;
  std::vector<std::weak_ptr<X11KeyChecks::Member>> all;
};

Members& TheMembers() {
  static Members members;
  return members;
}

// The other members on the member's display.
std::vector<std::shared_ptr<X11KeyChecks::Member>> Others(const X11KeyChecks::Member& self) {
  // Strong references, so that a member found here outlives the lock even when its connection
  // leaves meanwhile.
  std::vector<std::shared_ptr<X11KeyChecks::Member>> others;
  Members& members = TheMembers();
  const std::lock_guard held(members.lock);
  for (const std::weak_ptr<X11KeyChecks::Member>& weak : members.all)
    if (const std::shared_ptr<X11KeyChecks::Member> member = weak.lock())
      if (member.get() != &self && member->display == self.display) others.push_back(member);
  return others;
}

}  // namespace

X11KeyChecks::X11KeyChecks(_XDisplay* display) : display_(display) {}

X11KeyChecks::~X11KeyChecks() { Leave(); }

void X11KeyChecks::Join(unsigned long window) {
  // A second window does not replace the first: markers keep going to the one that joined until it
  // leaves.
  if (self_) return;
  if (markerType_ == 0) markerType_ = XInternAtom(display_, kMarkerName, False);
  self_ = std::make_shared<Member>();
  self_->display = DisplayString(display_);
  self_->window = window;
  Members& members = TheMembers();
  const std::lock_guard held(members.lock);
  members.all.push_back(self_);
}

void X11KeyChecks::Leave(unsigned long window) {
  if (!self_ || (window != 0 && window != self_->window)) return;
  {
    Members& members = TheMembers();
    const std::lock_guard held(members.lock);
    // Records whose owner is already gone are swept out on the way.
    std::erase_if(members.all, [&](const std::weak_ptr<Member>& weak) {
      const std::shared_ptr<Member> member = weak.lock();
      return !member || member == self_;
    });
  }
  self_.reset();
}

void X11KeyChecks::Pumped() {
  if (!self_) return;
  self_->pumped = NowMs();
  self_->thread = std::this_thread::get_id();
  // The count is shared by the thread's connections, so it measures how many pumps of any of them
  // passed since this one's.
  self_->pumpedAt = ++tCheckedPumps;
}

bool X11KeyChecks::IsMarker(const XEvent& event) const {
  return event.type == ClientMessage && markerType_ != 0 &&
         event.xclient.message_type == markerType_;
}

bool X11KeyChecks::Hold(const XEvent& event, bool hosted) {
  // Typed before all that waits here: an input method's server sends it back once it took it.
  if (IsKey(event) && checked_ && !EarlierTime(checkedTo_, event.xkey.time)) return false;
  if (held_.empty()) {
    // An empty queue starts to fill with a key that has a real time or a press that must wait for
    // another editor's key. Once something waits, later input of any kind joins it, or it would
    // overtake.
    const bool check = hosted && IsKey(event) && event.xkey.time != CurrentTime;
    if (!self_ || !(check || AfterOthersKeys(event)) || Others(*self_).empty()) return false;
  } else if (!IsInput(event)) {
    return false;
  }
  held_.push_back(std::make_shared<XEvent>(event));
  Publish();
  return true;
}

bool X11KeyChecks::AfterOthersKeys(const XEvent& event) const {
  if (!self_ || !IsPress(event)) return false;
  const std::int64_t now = NowMs();
  for (const std::shared_ptr<Member>& member : Others(*self_)) {
    const std::uint64_t key = member->firstKey.load();
    if (key != 0 && member->Idled(now) &&
        !EarlierTime(event.xbutton.time, static_cast<std::uint32_t>(key)))
      return true;
  }
  return false;
}

void X11KeyChecks::Publish() {
  if (!self_) return;
  // Run after every change of the queue, since presses in other editors are judged by this value.
  // Bit 32 marks that there is a key, so one with time 0 still differs from none.
  const auto key = std::ranges::find_if(
      held_, [](const std::shared_ptr<XEvent>& event) { return IsKey(*event); });
  self_->firstKey = key == held_.end()
                        ? 0
                        : std::uint64_t{1} << 32 | static_cast<std::uint32_t>((*key)->xkey.time);
}

bool X11KeyChecks::Answer(const XEvent& event) {
  if (!IsMarker(event) || !self_) return false;
  // A client message carries 32-bit items, so the number travels in halves: 0x100000005 goes as 5
  // and 1. The casts drop the sign that a long may have gained on the way.
  const std::uint64_t marker = static_cast<std::uint32_t>(event.xclient.data.l[0]) |
                               std::uint64_t{static_cast<std::uint32_t>(event.xclient.data.l[1])}
                                   << 32;
  std::uint64_t answered = self_->answered.load();
  // Raises the number to the highest marker seen and never lowers it; a failed exchange reloads
  // the current value for the next comparison.
  while (answered < marker && !self_->answered.compare_exchange_weak(answered, marker)) {
  }
  return true;
}

void X11KeyChecks::Ask() {
  // One check at a time: a new marker would replace the number that the covered events still wait
  // for.
  if (held_.empty() || covered_ > 0 || !self_) return;
  asked_ = ++gMarkers;
  askedOf_.clear();
  for (const std::shared_ptr<Member>& member : Others(*self_)) {
    XEvent marker{};
    marker.xclient.type = ClientMessage;
    marker.xclient.window = member->window;
    marker.xclient.message_type = markerType_;
    marker.xclient.format = 32;
    marker.xclient.data.l[0] = static_cast<long>(asked_ & 0xFFFFFFFFu);
    marker.xclient.data.l[1] = static_cast<long>(asked_ >> 32);
    // No mask: to the connection that made the window.
    XSendEvent(display_, member->window, False, 0, &marker);
    askedOf_.push_back(member);
  }
  XFlush(display_);
  // With three events kept, the check covers three; two more that arrive meanwhile wait for the
  // next marker. Without other members nobody is asked, and Answered holds at once.
  covered_ = held_.size();
  answered_ = false;
}

bool X11KeyChecks::Answered() {
  // Kept until the next Ask, so a member that is idled again halfway cannot stop the rest of the
  // covered input.
  if (answered_) return true;
  const std::int64_t now = NowMs();
  for (const std::weak_ptr<Member>& weak : askedOf_) {
    const std::shared_ptr<Member> member = weak.lock();
    // A member that left, answered this marker or a later one, or is no longer idled does not hold
    // the check up.
    if (member && member->answered.load() < asked_ && member->Idled(now)) return false;
  }
  answered_ = true;
  return true;
}

void X11KeyChecks::TakeUp(const std::function<bool()>& go,
                          const std::function<void(XEvent&)>& handle) {
  // Tested anew for each event, as handling one may change what `go` says. A press at the head
  // stops here while another editor still holds an earlier key, even though its markers are
  // answered.
  while (covered_ > 0 && Answered() && go() && !AfterOthersKeys(*held_.front()))
    handle(*TakeFirst());
}

void X11KeyChecks::TakeKeysOf(unsigned long window, const std::function<void(XEvent&)>& handle) {
  while (!held_.empty() && IsKey(*held_.front()) && held_.front()->xkey.window == window)
    handle(*TakeFirst());
}

std::shared_ptr<XEvent> X11KeyChecks::TakeFirst() {
  // The caller gets ownership, so the event lives through its handling although the queue has let
  // go of it.
  std::shared_ptr<XEvent> event = held_.front();
  held_.pop_front();
  // The covered events are the head of the queue, so taking one out shortens the check by one.
  if (covered_ > 0) --covered_;
  Publish();
  // The mark moves forward only. After a key at 1000 went through, one sent back with time 980
  // passes Hold directly, while one at 1001 may have to wait.
  if (IsKey(*event) && (!checked_ || EarlierTime(checkedTo_, event->xkey.time))) {
    checkedTo_ = event->xkey.time;
    checked_ = true;
  }
  return event;
}

bool X11KeyChecks::HoldsKeyBy(unsigned long time) const {
  return std::ranges::any_of(held_, [&](const std::shared_ptr<XEvent>& event) {
    return IsKey(*event) && !EarlierTime(time, event->xkey.time);
  });
}

}  // namespace quillon::platform
