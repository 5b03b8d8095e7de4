#pragma once
// Takes whose end (the last writes, the header, the syncs, the name, what the user is told) runs
// on the take's own thread after its recorder closed, so that no restart waits for a disk. An
// ending take is kept here until its thread is done. Ends that give the same name go in the order
// they were handed over: an earlier take never replaces a later one. An instance's close waits for
// its own takes, side by side, within kLongestWait; the library's unload (or the process's exit)
// waits for every take still ending within the same bound, and one not ended by then is left to
// its thread, never freed under it, and so is the registry it may still ask: what it had not
// named stays hidden for the next start's recovery (Leftovers.h). With every take ended, the
// registry goes with the library.
// Any thread but the audio thread; never from inside an ending take's own thread.

#include <chrono>
#include <filesystem>
#include <memory>

namespace quillon::platform {

class EndingTake {
 public:
  virtual ~EndingTake() = default;  // joins its thread
  // Its thread has ended it and left: deleting it waits for nothing.
  virtual bool Ended() const = 0;
  // The name the take is given at its end.
  virtual const std::filesystem::path& Target() const = 0;
};

namespace take_ends {

inline constexpr std::chrono::seconds kLongestWait{10};

// Keeps `take`, whose thread ends it, for `owner` (an instance: only compared).
void Adopt(std::unique_ptr<EndingTake> take, const void* owner);
// The take's thread: no take handed over before it for the same name is still ending.
bool FirstForItsName(const EndingTake* take);
// A take handed over for `target` is still kept: ending, or ended since the last take was handed
// over.
bool Kept(const std::filesystem::path& target);
// Waits until every take of `owner` has ended, within kLongestWait.
void WaitFor(const void* owner);
// Made now, so that it goes after whatever is made later (that may hand over takes as it goes).
void Prepare();

}  // namespace take_ends
}  // namespace quillon::platform
