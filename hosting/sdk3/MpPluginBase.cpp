/*
 * Runs a module's audio call in slices cut at its event times, so that a pin change takes effect
 * at its own sample. Pins are kept in two maps: by id, filled as they register and used for
 * buffers, and by host index, filled in open and used for events. Open must therefore succeed
 * before pin events can reach a pin. The block position is shared with the pins, which read and
 * send at it, and a countdown decides when the host is asked to sleep.
 */
#include "hosting/sdk3/MpPluginBase.h"

#include <algorithm>

#include "engine/sdk3/MpPinIterator.h"

namespace quillon::qnsdk {

namespace {

bool IsPinEvent(std::int32_t type) { return type >= kMpEventPinValue && type <= kMpEventMidi; }

}  // namespace

MpPluginBase::MpPluginBase(IMpUnknown* host) { setHost(host); }

MpPluginBase::~MpPluginBase() {
  pins_.clear();
  if (host_) host_->release();
}

std::int32_t MpPluginBase::queryInterface(const MpGuid& iid, void** object) {
  if (!object) return kMpFail;
  if (iid == kIidMpUnknown || iid == kIidMpPlugin) {
    *object = static_cast<IMpPlugin*>(this);
  } else if (iid == kIidMpPlugin2) {
    *object = static_cast<IMpPlugin2*>(this);
  } else if (iid == kIidOldSchoolInitialisation) {
    *object = static_cast<IoldSchoolInitialisation*>(this);
  } else {
    *object = nullptr;
    return kMpNoSupport;
  }
  // The reference belongs to the caller, who gives it back with release.
  addRef();
  return kMpOk;
}

std::int32_t MpPluginBase::release() {
  // The count starts at 0, so a release with no addRef before it deletes the object too.
  if (--references_ > 0) return references_;
  delete this;
  return 0;
}

std::int32_t MpPluginBase::setHost(IMpUnknown* host) {
  if (!host) return kMpFail;
  void* found = nullptr;
  // The new host is asked before the old one is released, so a refusal leaves the old host in use.
  if (host->queryInterface(kIidMpHost, &found) != kMpOk || !found) return kMpNoSupport;
  if (host_) host_->release();
  host_ = static_cast<IMpHost*>(found);
  return kMpOk;
}

void MpPluginBase::RegisterPin(MpPinBase& pin) { pins_[pin.Id()] = &pin; }

std::int32_t MpPluginBase::open(IMpUnknown* host) {
  if (host && host != host_ && setHost(host) != kMpOk) return kMpFail;
  // The sub-process function must be chosen before open, or open fails.
  if (!host_ || !subProcess_ || !CheckPinsAgainstHost()) return kMpFail;
  std::int32_t blockSize = 0;
  if (host_->getBlockSize(&blockSize) == kMpOk && blockSize > 0) blockSize_ = blockSize;
  ResetSleepCountdown();
  return kMpOk;
}

bool MpPluginBase::CheckPinsAgainstHost() {
  void* made = nullptr;
  // With no iterator there is nothing to compare, so just a module without pins passes.
  if (host_->createPinIterator(&made) != kMpOk || !made) return pins_.empty();
  auto* iterator = static_cast<IMpPinIterator*>(made);
  pinsByIndex_.clear();
  std::int32_t index = 0;
  std::size_t matched = 0;
  // The index counts the host's pins, including those the module did not make, because events
  // address pins by that position.
  for (std::int32_t more = iterator->first(); more == kMpOk; more = iterator->next(), ++index) {
    std::int32_t id = -1, direction = -1, datatype = -1;
    iterator->getPinId(&id);
    iterator->getPinDirection(&direction);
    iterator->getPinDatatype(&datatype);
    const auto it = pins_.find(id);
    if (it == pins_.end()) continue;
    // Stopping here leaves the match count short, so the final comparison fails and open with it.
    if (it->second->Direction() != direction || it->second->Datatype() != datatype) break;
    pinsByIndex_[index] = it->second;
    ++matched;
  }
  iterator->release();
  return matched == pins_.size();
}

std::int32_t MpPluginBase::setBuffer(std::int32_t pinId, float* buffer) {
  const auto it = pins_.find(pinId);
  if (it == pins_.end()) return kMpFail;
  it->second->SetBuffer(buffer);
  return kMpOk;
}

void MpPluginBase::ResetSleepCountdown() { sleepCountdown_ = blockSize_; }

bool MpPluginBase::AnyInputStreaming() const {
  return std::ranges::any_of(pins_, [](const auto& entry) {
    return entry.second->Direction() == kMpPinIn && entry.second->IsStreaming();
  });
}

void MpPluginBase::RunSubProcess(std::int32_t position, std::int32_t count, bool lastOfCall) {
  if (count > 0) {
    blockPosition_ = position;
    (this->*subProcess_)(position, count);
    // Events and outputs that follow this slice see the position just after it.
    blockPosition_ = position + count;
  }
  if (AnyInputStreaming() || !sleepAllowed_) return;
  // With a block size of 96 and quiet calls of 64 samples, the countdown goes 96, 32, -32, and
  // sleep is asked for at the end of the second call.
  if (sleepCountdown_ > 0) sleepCountdown_ -= count;
  // Only after the call's last event: the events still to come in this call are no longer queued
  // at the host, which could not refuse. Asked again after a refusal, once events are gone.
  if (lastOfCall && sleepCountdown_ <= 0) host_->sleep();
}

void MpPluginBase::TakeEvent(const MpEvent& event, bool& pinsChanged) {
  if (event.eventType == kMpEventStart) {
    for (auto& [id, pin] : pins_)
      if (pin->Direction() == kMpPinOut) pin->SendValue();
    return;
  }
  if (!IsPinEvent(event.eventType)) return;
  // For pin events parm1 is the host's pin index, not the pin id.
  const auto it = pinsByIndex_.find(event.parm1);
  if (it == pinsByIndex_.end()) return;
  it->second->OnEvent(event);
  if (event.eventType != kMpEventMidi) pinsChanged = true;
}

std::int32_t MpPluginBase::process(std::int32_t count, const MpEvent* events) {
  if (!host_ || !subProcess_) return kMpFail;
  std::int32_t done = 0;
  const MpEvent* e = events;
  while (e) {
    // Times are held between the samples already done and the end of the call. With a count of 64,
    // events at 16, 16 and 80 give slices 0 to 16 and 16 to 64; the last event is handled at 64.
    const std::int32_t time = std::clamp(e->timeDelta, done, count);
    RunSubProcess(done, time - done, false);
    done = time;
    blockPosition_ = time;
    bool pinsChanged = false;
    // An event timed earlier than this group is clamped to its time and joins it, so time never
    // runs backwards.
    for (; e && std::clamp(e->timeDelta, done, count) == time; e = e->next)
      TakeEvent(*e, pinsChanged);
    if (pinsChanged) {
      OnSetPins();
      ResetSleepCountdown();
    }
  }
  // Runs even with no samples left, since this is the one place where sleep may be requested.
  RunSubProcess(done, count - done, true);
  return kMpOk;
}

}  // namespace quillon::qnsdk
