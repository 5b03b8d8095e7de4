#include "engine/queue/interThreadQue.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "engine/queue/MyMsgQueStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/queue/interThreadQueUser.h"

namespace quillon {

namespace {

// Room kept beyond the overflow limit for the reports of lost messages (one of each kind).
constexpr std::int32_t kDropReportRoom = 1024;
constexpr std::u16string_view kPrintDropReport =
    u"Lines for a panel console (a monitor's) came faster than the panel took them: some were "
    u"dropped.";
constexpr std::u16string_view kOtherDropReport =
    u"Messages from the audio engine to the panel came faster than the panel took them: some "
    u"were dropped, and a display may show an older value until it changes again.";

}  // namespace

interThreadQue::interThreadQue(std::int32_t ringSize, std::int32_t overflowLimit)
    : ring_(ringSize), overflowLimit_(std::max(overflowLimit, 0)) {
  if (overflowLimit_ > 0) overflow_.Reserve(overflowLimit_ + kClientRoom + kDropReportRoom);
}

void interThreadQue::PublishingOutput::Write(const void* data, std::int32_t count) {
  queue_.Write(count, data);
  queue_.Publish();
}

void interThreadQue::UnframedOutput::Write(const void* data, std::int32_t count) {
  queue_.writeBytes(count, static_cast<const std::uint8_t*>(data));
}

void interThreadQue::Write(std::int32_t count, const void* data) {
  if (count <= 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (overflowLimit_ > 0)
    writeFramed(count, bytes);
  else
    writeBytes(count, bytes);
}

// The header is held until it is whole; then the frame is either written or dropped whole.
void interThreadQue::writeFramed(std::int32_t count, const std::uint8_t* bytes) {
  while (count > 0) {
    if (headerFill_ < kQueHeaderSize) {
      const std::int32_t n = std::min(count, kQueHeaderSize - headerFill_);
      std::memcpy(header_ + headerFill_, bytes, static_cast<std::size_t>(n));
      headerFill_ += n;
      bytes += n;
      count -= n;
      if (headerFill_ < kQueHeaderSize) return;
      QueMessageHeader header;
      std::memcpy(&header, header_, sizeof header);
      payloadLeft_ = std::max(header.length, 0);
      droppingFrame_ = !hasRoomFor(kQueHeaderSize + payloadLeft_);
      if (droppingFrame_)
        dropFrame(header.id);
      else
        writeBytes(kQueHeaderSize, header_);
    } else {
      const std::int32_t n = std::min(count, payloadLeft_);
      if (!droppingFrame_) writeBytes(n, bytes);
      bytes += n;
      count -= n;
      payloadLeft_ -= n;
    }
    if (payloadLeft_ == 0) headerFill_ = 0;
  }
}

bool interThreadQue::hasRoomFor(std::int32_t count) const {
  const std::int32_t limit = overflowLimit_ + (servingClient_ ? kClientRoom : 0);
  const std::int32_t overflowRoom = limit - overflow_.ReadAvailable();
  const std::int32_t ringRoom = ringMode_.load(std::memory_order_relaxed) ? ring_.FreeSpace() : 0;
  return count <= std::int64_t{overflowRoom} + ringRoom;
}

void interThreadQue::dropFrame(std::int32_t id) {
  dropped_.fetch_add(1, std::memory_order_relaxed);
  const bool print = id == kMsgPrint;
  if (print) droppedPrints_.fetch_add(1, std::memory_order_relaxed);
  bool& reported = print ? printDropReported_ : otherDropReported_;
  if (reported) return;
  reported = true;
  UnframedOutput out(*this);
  if (print)
    WriteMessageBoxMessage(out, kPrintDropReport, kMessageBoxRecordOnly);
  else
    WriteMessageBoxMessage(out, kOtherDropReport, kMessageBoxIconWarning);
}

void interThreadQue::writeBytes(std::int32_t count, const std::uint8_t* bytes) {
  if (ringMode_.load(std::memory_order_relaxed)) {
    const std::int32_t free = ring_.FreeSpace();
    if (count <= free) {
      ring_.Write(count, bytes);
      return;
    }
    // Later writes follow into the overflow so that no byte overtakes an older one.
    ringMode_.store(false, std::memory_order_relaxed);
    ring_.Write(free, bytes);
    bytes += free;
    count -= free;
  }
  overflow_.Write(count, bytes);
  noteOverflowBytes();
}

void interThreadQue::Publish() {
  if (ringMode_.load(std::memory_order_relaxed)) ring_.Publish();
}

void interThreadQue::AddWaitingClient(QueClient* client, bool immediate) {
  if (!immediate) {
    waiting_.Append(client);
    return;
  }
  const std::int32_t limit = kMaxQuePayload;
  const std::int32_t size = client->MessageSize(limit);
  if (size < 0 || size > limit) {
    refuse(client, size, limit);
    return;
  }
  servingClient_ = true;
  my_msg_que_output_stream stream(*this, 0);
  client->WriteMessage(stream, size);
  servingClient_ = false;
  Publish();
}

void interThreadQue::refuse(QueClient* client, std::int32_t size, std::int32_t limit) {
  refused_.fetch_add(1, std::memory_order_relaxed);
  client->OnMessageRefused(size, limit);
}

void interThreadQue::moveOverflow() {
  overflow_.MoveInto(ring_);
  ring_.Publish();
  if (overflow_.IsEmpty()) ringMode_.store(true, std::memory_order_relaxed);
  noteOverflowBytes();
}

void interThreadQue::ServiceWaitingClients() {
  if (!ringMode_.load(std::memory_order_relaxed)) {
    moveOverflow();
    if (overflowLimit_ > 0 && !ringMode_.load(std::memory_order_relaxed)) {
      // Behind older bytes, in the clients' own room: console lines never starve values.
      serveClients(overflowLimit_ + kClientRoom - overflow_.ReadAvailable(), 0,
                   std::numeric_limits<std::int32_t>::max());
    }
    return;
  }
  // An empty ring always takes a message within the limit, so a large one cannot block the list.
  if (serveClients(ring_.FreeSpace(), kWaitingClientSpare, ring_.Size() - 1)) Publish();
}

bool interThreadQue::serveClients(std::int32_t free, std::int32_t spare, std::int32_t mostFree) {
  const std::int32_t limit = MaxWaitingPayload();
  QueClient* const last = waiting_.Back();
  bool wrote = false;
  while (QueClient* client = waiting_.Front()) {
    const std::int32_t size = client->MessageSize(limit);
    if (size < 0 || size > limit) {
      waiting_.PopFront();
      refuse(client, size, limit);
    } else {
      if (free < std::min(size + kQueHeaderSize + spare, mostFree)) break;
      waiting_.PopFront();
      servingClient_ = true;
      my_msg_que_output_stream stream(*this, 0);
      client->WriteMessage(stream, size);
      servingClient_ = false;
      free -= size + kQueHeaderSize;
      wrote = true;
    }
    // A client that queued itself again while writing waits for the next service.
    if (client == last) break;
  }
  return wrote;
}

void interThreadQue::ReadAndDispatch(interThreadQueUser& receiver) {
  if (dispatching_) return;
  struct Flag {
    bool& flag;
    explicit Flag(bool& f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
  } busy(dispatching_);

  if (waitingForPayload_ && !servePending(receiver)) return;
  while (ring_.ReadAvailable() >= kQueHeaderSize) {
    ring_.Read(kQueHeaderSize, &pending_);
    if (pending_.length < 0 || pending_.length > kMaxQuePayload) {
      // The frame boundaries are lost: drop what is there rather than misread it or wait for
      // bytes no writer sends; the frames written after it arrive.
      framingErrors_.fetch_add(1, std::memory_order_relaxed);
      ring_.Skip(ring_.ReadAvailable());
      return;
    }
    waitingForPayload_ = true;
    if (!servePending(receiver)) return;
  }
}

// True when the pending message was delivered and the pump may read the next header.
bool interThreadQue::servePending(interThreadQueUser& receiver) {
  const std::int32_t length = pending_.length;
  if (length < ring_.Size() - 1) {
    if (ring_.ReadAvailable() < length) return false;
    waitingForPayload_ = false;
    dispatch(ring_, receiver);
    return true;
  }
  // The message can never be whole in the ring: gather it as it arrives.
  for (int piece = 0; piece < 2; ++piece) {
    const std::uint8_t* data = nullptr;
    const std::int32_t n =
        std::min(ring_.PeekContiguous(data), length - reassembly_.ReadAvailable());
    if (n <= 0) break;
    reassembly_.Write(n, data);
    ring_.Skip(n);
  }
  if (reassembly_.ReadAvailable() < length) return false;
  waitingForPayload_ = false;
  dispatch(reassembly_, receiver);
  reassembly_.Reset();
  return true;
}

void interThreadQue::dispatch(InterThreadQueBase& source, interThreadQueUser& receiver) {
  my_msg_que_input_stream stream(source, pending_.length);
  // The unread rest is skipped however the receiver leaves, so the next frame starts in place.
  struct SkipRest {
    my_msg_que_input_stream& stream;
    ~SkipRest() { stream.SkipRest(); }
  } skip{stream};
  receiver.OnQueMessage(pending_.handle, pending_.id, stream);
}

bool interThreadQue::IsEmpty() const {
  return ring_.IsEmpty() && overflowBytes_.load(std::memory_order_relaxed) == 0;
}

std::int32_t interThreadQue::ReadAvailable() const {
  return ring_.ReadAvailable() + overflowBytes_.load(std::memory_order_relaxed);
}

void interThreadQue::Reset() {
  ring_.Reset();
  overflow_.Reset();
  reassembly_.Reset();
  ringMode_.store(true, std::memory_order_relaxed);
  overflowBytes_.store(0, std::memory_order_relaxed);
  headerFill_ = payloadLeft_ = 0;
  droppingFrame_ = printDropReported_ = otherDropReported_ = false;
  waitingForPayload_ = false;
  waiting_.Clear();
}

}  // namespace quillon
