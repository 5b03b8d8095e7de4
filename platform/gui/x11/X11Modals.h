#pragma once
// Dialogs and message boxes that wait for the user without holding anybody's thread: each a
// window of ours on a display connection of its own, started from any thread and then served by
// PumpModals, which the editor's idle pump calls on the GUI thread (so a dialog's model runs
// there, as the rest of the panel does). A modal that ends calls back from within PumpModals.

#include <memory>

namespace quillon::platform {

class X11Connection;

class X11Modal {
 public:
  virtual ~X11Modal() = default;
  // Puts the window up; false when it cannot (no display), after answering as cancelled.
  virtual bool Open() = 0;
  // Reads the window's events; true once it has ended and answered.
  virtual bool Serve() = 0;
  // Ends it now as cancelled and answers so; nothing once it has answered.
  virtual void Cancel() = 0;
  // The descriptor of its display connection, once open.
  virtual int Fd() const = 0;
};

// Opens `modal` and serves it on this thread until it has ended, waiting for its events at most
// kModalWaitMs at a time (for a caller that must have the answer before it returns). Any thread.
void RunModalHere(X11Modal& modal);
inline constexpr int kModalWaitMs = 50;

// Queues `modal` for the next PumpModals. `source` (who started it) and, when the call comes
// from within an editor connection's pump on this thread, that connection are kept as its keys
// for EndModals. The pump serves and ends it speaking for whom this thread speaks for now
// (MessageBox.h), whichever editor pumps. Any thread.
void StartModal(std::unique_ptr<X11Modal> modal, const void* source);
// Opens the queued modals, serves those up and drops the ended ones. GUI thread.
void PumpModals();
// Cancels every modal, queued or up, that has `key` as its source or as its editor connection
// (null: every modal).
// GUI thread.
void EndModals(const void* key);

// The editor connection this thread is pumping now (null outside a pump). The connection's pump.
void SetPumpingConnection(const X11Connection* connection);

}  // namespace quillon::platform
