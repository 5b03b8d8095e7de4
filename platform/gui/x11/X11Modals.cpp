#include "platform/gui/x11/X11Modals.h"

#include <poll.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/gui/HeldAroundIdle.h"
#include "platform/gui/MessageBox.h"

namespace quillon::platform {

namespace {

struct Entry {
  std::shared_ptr<X11Modal> modal;
  const void* source;
  const X11Connection* editor;
  // What it says, and what its answer runs, is said for whom its starter spoke for.
  std::shared_ptr<MessageBoxSpeaker> speaker;
  bool open = false;
  bool done = false;
};

// Re-entrant: a modal's answer may start another modal or end some.
struct Modals {
  std::recursive_mutex mutex;
  std::vector<std::shared_ptr<Entry>> entries;
};

Modals& TheModals() {
  static Modals modals;
  return modals;
}

thread_local const X11Connection* tPumping = nullptr;

}  // namespace

void RunModalHere(X11Modal& modal) {
  if (!modal.Open()) return;
  pollfd wait{modal.Fd(), POLLIN, 0};
  while (!modal.Serve()) poll(&wait, 1, kModalWaitMs);
}

void SetPumpingConnection(const X11Connection* connection) { tPumping = connection; }

void StartModal(std::unique_ptr<X11Modal> modal, const void* source) {
  Modals& modals = TheModals();
  const std::lock_guard lock(modals.mutex);
  modals.entries.push_back(
      std::make_shared<Entry>(Entry{std::move(modal), source, tPumping, CurrentSpeaker()}));
}

void PumpModals() {
  Modals& modals = TheModals();
  const std::lock_guard lock(modals.mutex);
  // A dialog's wait on an input method keeps the host's call's lock: retaking it under ours would
  // take the two in the other order.
  const KeptHeld kept;
  // Those started meanwhile wait for the next pump; those ended meanwhile are skipped.
  const std::vector<std::shared_ptr<Entry>> now = modals.entries;
  for (const std::shared_ptr<Entry>& entry : now) {
    if (entry->done) continue;
    const SpeakingFor speaking(entry->speaker);
    if (!entry->open) {
      entry->open = true;
      if (!entry->modal->Open()) entry->done = true;
      continue;
    }
    // A modal this one starts (a message of the dialog's) belongs to the same editor.
    SetPumpingConnection(entry->editor);
    if (entry->modal->Serve()) entry->done = true;
    SetPumpingConnection(nullptr);
  }
  std::erase_if(modals.entries, [](const auto& entry) { return entry->done; });
}

void EndModals(const void* key) {
  Modals& modals = TheModals();
  const std::lock_guard lock(modals.mutex);
  const std::vector<std::shared_ptr<Entry>> now = modals.entries;
  for (const std::shared_ptr<Entry>& entry : now) {
    if (entry->done || (key && entry->source != key && entry->editor != key)) continue;
    entry->done = true;
    const SpeakingFor speaking(entry->speaker);
    entry->modal->Cancel();
  }
  std::erase_if(modals.entries, [](const auto& entry) { return entry->done; });
}

}  // namespace quillon::platform
