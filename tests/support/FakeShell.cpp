/*
 * Plays the application's side of two message queues and answers the engine's requests from
 * settable values. What PostToDsp writes waits until ServiceGuiToDspQueue hands it to the queue
 * user, and what the engine writes waits until TakeGuiMessages collects it. Both of those calls
 * also serve the writers waiting on the DSP-to-GUI queue.
 */
#include "tests/support/FakeShell.h"

#include <algorithm>
#include <cstring>

#include "engine/queue/QueMessageHeader.h"
#include "engine/queue/interThreadQueUser.h"

namespace quillon::test {

namespace {

class Collector : public interThreadQueUser {
 public:
  // Takes all that remains in the stream as the payload, which may be nothing, and claims every
  // message whatever its handle or id.
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override {
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(stream.Remaining()));
    stream.Read(payload.data(), static_cast<std::int32_t>(payload.size()));
    messages.push_back({handle, id, std::move(payload)});
    return true;
  }
  std::vector<GuiMessage> messages;
};

// Hands messages on and counts those nobody took.
class CountingReceiver : public interThreadQueUser {
 public:
  CountingReceiver(interThreadQueUser* user, std::int32_t& unclaimed)
      : user_(user), unclaimed_(unclaimed) {}
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override {
    // With no user set, a message counts as unclaimed just like one the user turns down.
    const bool taken = user_ && user_->OnQueMessage(handle, id, stream);
    if (!taken) ++unclaimed_;
    return taken;
  }

 private:
  interThreadQueUser* user_;
  std::int32_t& unclaimed_;
};

}  // namespace

std::vector<GuiMessage> FakeShell::TakeGuiMessages() {
  // Waiting writers go first, so that what they write now can be part of this result.
  toGui_.ServiceWaitingClients();
  Collector collector;
  toGui_.ReadAndDispatch(collector);
  return std::move(collector.messages);
}

void FakeShell::PostToDsp(std::int32_t handle, std::int32_t id, std::vector<std::uint8_t> payload) {
  const QueMessageHeader header{handle, id, static_cast<std::int32_t>(payload.size())};
  // The header tells the reader how long the payload is. Publish comes once, after both writes, so
  // that a message is not offered half written.
  toDsp_.Write(static_cast<std::int32_t>(sizeof header), &header);
  toDsp_.Write(static_cast<std::int32_t>(payload.size()), payload.data());
  toDsp_.Publish();
}

void FakeShell::ServiceGuiToDspQueue() {
  CountingReceiver receiver(queueUser_, unclaimed_);
  toDsp_.ReadAndDispatch(receiver);
  // Comes after the dispatch, so a writer that began to wait while handling a message is served in
  // the same call.
  toGui_.ServiceWaitingClients();
}

std::u16string FakeShell::ResolveFilename(const std::u16string& name, const std::u16string&) {
  // A relative name is joined without a separator, so the data folder must end in '/': "a.wav"
  // becomes "/tmp/quillon-data/a.wav" with the default folder.
  if (!name.empty() && name.front() == u'/') return name;
  return dataFolder_ + name;
}

void FakeShell::GetHostStrings(std::u16string& vendor, std::u16string& second) {
  vendor = u"Test Vendor";
  second.clear();
}

const HostTimeInfo* FakeShell::GetHostTimeInfo(std::int32_t filter) {
  lastTimeInfoFilter_ = filter;
  // The filter is recorded but does not change the answer. The pointer leads into this object's
  // own record, so a later SetHostTimeInfo changes or ends what it shows.
  return hostTimeInfo_ ? &*hostTimeInfo_ : nullptr;
}

std::intptr_t FakeShell::CallHost(std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  hostCalls.push_back(opcode);
  return 0;
}

}  // namespace quillon::test
