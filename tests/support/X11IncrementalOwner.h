#pragma once
// Another client owning a selection ("CLIPBOARD" or "PRIMARY") with a text (UTF-8) larger than it
// sends at once, as programs send a large selection: each UTF8_STRING request is answered with an
// incremental transfer (INCR), the text in parts of `partBytes`, each when the requestor deleted
// the one before, ended by an empty part; from a thread of its own until it goes. With
// `stallAfter` parts it sends no more (a program that hangs mid-way). One transfer at a time;
// requests that come meanwhile are refused. Test thread only.

#include <cstddef>
#include <memory>
#include <string>

namespace quillon::test {

class X11IncrementalOwner {
 public:
  X11IncrementalOwner(const std::string& selection, std::string text, std::size_t partBytes,
                      int stallAfter = -1);
  ~X11IncrementalOwner();
  X11IncrementalOwner(const X11IncrementalOwner&) = delete;
  X11IncrementalOwner& operator=(const X11IncrementalOwner&) = delete;

  // The transfers it ended with the empty part so far (the requestor read every part).
  int Finished() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillon::test
