#pragma once
// Base of every DSP module and of the audio master: a time-ordered event list, the object's own
// sample clock, its sort order, its sleeping flag and its links in the run list.
// Audio thread once the engine runs; the GUI thread while the graph is built.

#include <cstdint>
#include <limits>

#include "engine/events/EventPool.h"
#include "engine/events/TimedEvent.h"
#include "engine/module/DspFlags.h"
#include "engine/module/dsp_msg_target.h"

namespace quillon {

class IQnAudioMaster;

// A node of the run list: five levels of {next, previous} links, level 0 first. The level-0
// previous link is null exactly when the node is not in a run list.
class SkipListNode {
 public:
  static constexpr int kLevels = 5;
  SkipListNode* next[kLevels] = {};
  SkipListNode* prev[kLevels] = {};

  bool IsInRunList() const { return prev[0] != nullptr; }
};

class EventProcessor : public dsp_msg_target, public SkipListNode {
 public:
  EventProcessor();
  ~EventProcessor() override;
  EventProcessor(const EventProcessor&) = delete;
  EventProcessor& operator=(const EventProcessor&) = delete;

  // Asks the audio master to put this module back into the run list and clears `sleeping`.
  virtual void Wake();
  // Processes `count` samples from `offset` in the module buffers; empty here.
  virtual void Process(std::int32_t offset, std::int32_t count) {}
  virtual void OnGuiNotify(std::int32_t code, std::int32_t value) {}
  // Handles one event that processing reached; the caller frees it afterwards.
  virtual void HandleEvent(TimedEvent* event) {}

  // Queues an event (null is ignored). Pin events of one time stay in ascending pin index, one per
  // pin (a new one replaces an equal index); other events go after every event of equal time.
  // A sleeping module that is not suspended is woken first.
  void AddEvent(TimedEvent* event);
  // Queues a call of `Member` (a member function without arguments of this module's class) at
  // `time`. Dropped when the event pool is exhausted. A timed call that queues one on its own
  // processor queues it one sample after its own at the earliest: a timer whose period rounds
  // down to no samples moves on instead of running at one sample for ever.
  template <auto Member>
  void AddTimedCall(std::int64_t time);
  void AddTimedCall(std::int64_t time, TimedCallFn call);
  // Runs the call of a timed-call event that processing reached (the caller frees the event).
  void RunTimedCall(const TimedEvent& event);

  // Of the queued pin events (100 to 102) of `pin` dated at or before the block-start clock, keeps
  // the latest only.
  void DropOlderPinEvents(std::int32_t pin);
  // Frees the queued events of `type` dated at or before the block-start clock.
  void DeleteEventsOfType(std::int32_t type);
  // Moves every event earlier than `time` to `time` and sets the clock to it.
  void SetBlockStart(std::int64_t time);
  void ClearEvents();

  float SampleRate() const;
  // Position of the clock inside the current internal block's buffers.
  std::int32_t BlockOffset() const;

  // The earliest queued event, or null.
  TimedEvent* EarliestEvent() const { return events_.prev == &events_ ? nullptr : events_.prev; }
  // The latest queued event, or null.
  TimedEvent* LatestEvent() const { return events_.next == &events_ ? nullptr : events_.next; }
  // The event after `event` in time order, or null.
  TimedEvent* LaterEvent(const TimedEvent* event) const {
    return event->prev == &events_ ? nullptr : event->prev;
  }
  bool HasEvents() const { return events_.next != &events_; }
  void UnlinkEvent(TimedEvent* event);

  DspFlags Flags() const { return flags_; }
  void SetFlags(DspFlags flags) { flags_ = flags; }
  void AddFlags(DspFlags flags) { flags_ |= flags; }
  void ClearFlags(DspFlags flags) { flags_ = flags_.Without(flags); }
  bool IsSuspended() const { return flags_.Has(DspFlag::suspended); }
  bool IsSleeping() const { return sleeping_; }
  // Set for a module whose class keeps ug_base's Process: the run list then calls its process
  // function itself, without the virtual call (RunModule in ug_base.h).
  bool RunsDirect() const { return runsDirect_; }
  void SetRunsDirect(bool direct) { runsDirect_ = direct; }
  void SetSleeping(bool sleeping) { sleeping_ = sleeping; }
  std::int64_t Clock() const { return clock_; }
  void SetClock(std::int64_t clock) { clock_ = clock; }
  IQnAudioMaster* AudioMaster() const { return audioMaster_; }
  void SetAudioMaster(IQnAudioMaster* master) { audioMaster_ = master; }
  std::int32_t SortOrder() const { return sortOrder_; }
  void SetSortOrder(std::int32_t order) { sortOrder_ = order; }

  // The pool of the engine this object runs in (needs the audio master).
  EventPool& Events() const;

 private:
  static void LinkLaterThan(TimedEvent* anchor, TimedEvent* event);

  // The run list's walk and insertion read these beside the links above them, so they come
  // before the (large) event list head.
  DspFlags flags_;
  bool sleeping_ = false;
  bool runsDirect_ = false;
  std::int32_t sortOrder_ = -1;
  std::int64_t clock_ = 0;
  IQnAudioMaster* audioMaster_ = nullptr;
  // Sentinel of a circular list: `next` from it reaches the latest event, `prev` the earliest.
  TimedEvent events_;
  // While a timed call runs: the earliest time a timed call it queues here may take.
  std::int64_t earliestTimedCall_ = std::numeric_limits<std::int64_t>::min();
};

namespace detail {
template <typename T>
struct MemberOwner;
template <typename C, typename R>
struct MemberOwner<R (C::*)()> {
  using type = C;
};
}  // namespace detail

template <auto Member>
void EventProcessor::AddTimedCall(std::int64_t time) {
  using Owner = typename detail::MemberOwner<decltype(Member)>::type;
  AddTimedCall(time, [](EventProcessor* target) { (static_cast<Owner*>(target)->*Member)(); });
}

}  // namespace quillon
