/*
 * Runs one SDK part as a node of the audio graph and answers the part's host calls. Open starts
 * the part and announces its buffers; each Process call then gathers the due events, lets the part
 * work on them and returns them to the pool. Messages from the GUI side go down the clone chain,
 * and the part's own output leaves through setPin and sendMessageToGui. Exceptions from the part
 * are caught at each call into it, and one thrown while it runs sets failed_, which moves later
 * Process calls to the silent path.
 */
#include "engine/sdk3/ug_plugin3.h"

#include <algorithm>
#include <cstring>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/IModuleType.h"
#include "engine/queue/QueMessages.h"
#include "engine/queue/interThreadQue.h"
#include "engine/sdk3/ProtectedFile.h"
#include "engine/sdk3/MpPinIterator.h"
#include "engine/sdk3/Sdk3CloneIterator.h"
#include "engine/sdk3/Sdk3HostAnswers.h"
#include "platform/gui/MessageBox.h"

namespace quillon {

namespace {

// The MpEvent a TimedEvent carries.
qnsdk::MpEvent* AsMpEvent(TimedEvent* event) {
  // Works only while TimedEvent's fields from timeDelta on have the order and sizes of MpEvent's,
  // with link in the place of MpEvent's next. A field moved or added there breaks every part.
  return reinterpret_cast<qnsdk::MpEvent*>(&event->timeDelta);
}

// The base acts on these types in both paths. With a working part they are passed on to it as
// well.
bool BaseHandlesFirst(std::int32_t type) {
  return type == UET_SUSPEND || type == UET_UI_NOTIFY || type == UET_DEACTIVATE_VOICE;
}

std::u16string TextOrEmpty(const char16_t* text) { return text ? std::u16string(text) : u""; }

}  // namespace

// The wrapper is still whole in this body, so host calls the part makes from its release are still
// answered here.
ug_plugin3::~ug_plugin3() { SetModule(nullptr); }

void ug_plugin3::SetModule(qnsdk::IMpPlugin* module) {
  if (module_) {
    // The destructor comes through here too, and an exception leaving a destructor would end the
    // process.
    try {
      module_->release();
    } catch (...) {
      // the part's own fault; the wrapper goes regardless
    }
  }
  module_ = module;
}

ug_base* ug_plugin3::Create() {
  ug_base* made = ModuleInfo() ? ModuleInfo()->CreateDspObject() : nullptr;
  // The fallback wrapper has no part, so IsWorking() is false and Process takes the silent path.
  return made ? made : new ug_plugin3;
}

std::int32_t ug_plugin3::Open() {
  ug_base::Open();
  name_ = ModuleName();
  // Only the clone root gets a buffer; any other clone has capacity 0 and would refuse a message
  // with content. Sizing it here keeps the allocation off the audio thread.
  if (GetFirstClone() == this) messageBuffer_.resize(kMaxGuiMessage);
  // A wrapper without a part opens successfully and plays silence.
  if (!module_) return 0;
  std::int32_t result = qnsdk::kMpFail;
  try {
    result = module_->open();
  } catch (...) {
    result = qnsdk::kMpFail;
  }
  // Comes before the result is checked, so it also runs after a refused open.
  MarkFilledTablesReady();  // tables the part filled in its open
  if (result != qnsdk::kMpOk) {
    Fail(u"refused to open (does its module XML match its pins?)");
    return result;
  }
  // Sets bufferOffset_ to 0 as well, so a first Process call at offset 0 announces nothing again.
  AnnounceBuffers(0);
  return result;
}

void ug_plugin3::Fail(std::u16string_view what) {
  failed_ = true;
  std::u16string text =
      u"SDK3 Module '" + name_ + u"' " + std::u16string(what) + u"; it stays silent.";
  AudioMaster()->Shell()->ShowBuildMessage(text, platform::MB_ICONERROR);
}

void ug_plugin3::AnnounceBuffers(std::int32_t offset) {
  bufferOffset_ = offset;
  for (const auto& plug : Plugs()) {
    if (plug->datatype != kDtAudio) continue;
    float* samples = plug->GetSamplePtr();
    if (!samples) continue;
    try {
      // The part is told only a sample count, never the offset, so the offset goes into the
      // pointer: at offset 64 the part's sample 0 is the buffer's sample 64.
      module_->setBuffer(plug->id, samples + offset);
    } catch (...) {
      failed_ = true;
      return;
    }
  }
}

qnsdk::MpEvent* ug_plugin3::TakeDueEvents(std::int64_t end, TimedEvent*& chain) {
  chain = nullptr;
  TimedEvent* last = nullptr;
  while (TimedEvent* e = EarliestEvent()) {
    // The end is exclusive. With callStart_ 1000 and 64 samples, an event at 1063 is taken with
    // timeDelta 63 and one at 1064 waits for the next call; one at 990 gets timeDelta 0.
    if (e->time >= end) break;
    UnlinkEvent(e);
    if (BaseHandlesFirst(e->type)) ug_base::HandleEvent(e);
    // An event dated before the call (a poster's mistake) is due at its start.
    e->timeDelta = static_cast<std::int32_t>(std::max(e->time, callStart_) - callStart_);
    // The chain is linked twice: link is what the part follows, next is what Process follows to
    // release the events.
    e->link = nullptr;
    e->next = nullptr;
    if (!last) {
      chain = last = e;
    } else if (e->type == kEventOpen) {  // the start leads, before pin events of its time
      // Putting it in front leaves last alone, so later events still join at the tail: a pin event
      // followed by the start becomes start, pin event.
      e->link = AsMpEvent(chain);
      e->next = chain;
      chain = e;
    } else {
      last->link = AsMpEvent(e);
      last->next = e;
      last = e;
    }
  }
  return chain ? AsMpEvent(chain) : nullptr;
}

void ug_plugin3::Process(std::int32_t offset, std::int32_t count) {
  if (!IsWorking()) {
    ProcessSilently(offset, count);
    return;
  }
  // Must precede TakeDueEvents, so that what it queues can still go out with this call.
  QueueWaitingPinEvents();
  // Set before the part runs, because setPin and setPinStreaming add their timeDelta to it.
  callStart_ = Clock();
  const std::int64_t end = callStart_ + count;
  TimedEvent* chain = nullptr;
  const qnsdk::MpEvent* events = TakeDueEvents(end, chain);
  if (offset != bufferOffset_) AnnounceBuffers(offset);
  // Tested again because AnnounceBuffers may just have caught a throw.
  if (!failed_) {
    try {
      module_->process(count, events);
    } catch (...) {
      failed_ = true;  // the part's throw: silent from the next call on
    }
  }
  SetClock(end);
  // The part reads the events in place, so they go back to the pool only after its call. The next
  // pointer is fetched first, since a released event is no longer ours to read.
  while (chain) {
    TimedEvent* next = chain->next;
    EventPool::Release(chain);
    chain = next;
  }
}

void ug_plugin3::ProcessSilently(std::int32_t offset, std::int32_t count) {
  for (const auto& plug : Plugs()) {
    if (plug->datatype != kDtAudio || !plug->IsOutput()) continue;
    if (float* samples = plug->GetSamplePtr()) std::fill_n(samples + offset, count, 0.0f);
  }
  // Due events are taken off and released even without a part, or they would pile up; apart from
  // the base's three types they have no effect.
  while (TimedEvent* e = EarliestEvent()) {
    if (e->time >= Clock() + count) break;
    UnlinkEvent(e);
    if (BaseHandlesFirst(e->type)) ug_base::HandleEvent(e);
    EventPool::Release(e);
  }
  SetClock(Clock() + count);
  Sleep();
}

void ug_plugin3::HandleGuiMessage(std::int32_t id, my_input_stream& stream) {
  ug_base::HandleGuiMessage(id, stream);
  if (id != kMsgSdk) return;
  SdkMessageHead head;
  if (!ReadSdkMessageHead(stream, head)) return;
  const auto capacity = static_cast<std::int32_t>(messageBuffer_.size());
  // Checked before reading, because the buffer keeps its size: a message of 40000 bytes against
  // the root's 32768 is reported to the user and not delivered.
  if (head.size > capacity) {
    WriteRefusedValueMessageBox(AudioMaster()->Shell()->GetDspToGuiStream(), name_, head.size,
                                capacity);
    return;
  }
  stream.Read(messageBuffer_.data(), head.size);
  DeliverGuiMessage(head.messageId, head.size, messageBuffer_.data());
}

void ug_plugin3::DeliverGuiMessage(std::int32_t id, std::int32_t size, const void* data) {
  // Starts at this wrapper, not at the root. A clone whose part throws is silenced alone, and the
  // loop goes on to the others.
  for (ug_base* clone = this; clone; clone = clone->NextClone()) {
    auto* wrapper = dynamic_cast<ug_plugin3*>(clone);
    if (!wrapper || !wrapper->IsWorking()) continue;
    // A suspended clone is not woken but still gets the message.
    if (wrapper->IsSleeping() && !wrapper->IsSuspended()) wrapper->Wake();
    try {
      wrapper->module_->receiveMessageFromGui(id, size, data);
    } catch (...) {
      wrapper->failed_ = true;
    }
  }
}

std::int32_t ug_plugin3::queryInterface(const qnsdk::MpGuid& iid, void** object) {
  if (!object) return qnsdk::kMpFail;
  // The cast selects the IMpHost base before the pointer turns into void*; a plain this could
  // point at another base. No reference is counted.
  if (iid == qnsdk::kIidMpUnknown || iid == qnsdk::kIidMpHost) {
    *object = static_cast<qnsdk::IMpHost*>(this);
    return qnsdk::kMpOk;
  }
  *object = nullptr;
  return qnsdk::kMpNoSupport;
}

std::int32_t ug_plugin3::setPin(std::int32_t timeDelta, std::int32_t pinId, std::int32_t size,
                                const void* data) {
  const UPlug* plug = GetPlugById(pinId);
  if (!plug || !plug->IsOutput() || size < 0 || (size > 0 && !data)) return qnsdk::kMpFail;
  // With callStart_ 1000, a timeDelta of 10 sends at 1010. Outside a process call, callStart_ is
  // still the start of the latest one.
  plug->SendData(callStart_ + timeDelta, size, data);
  return qnsdk::kMpOk;
}

std::int32_t ug_plugin3::setPinStreaming(std::int32_t timeDelta, std::int32_t pinId,
                                         std::int32_t streaming) {
  UPlug* plug = GetPlugById(pinId);
  if (!plug || !plug->IsOutput()) return qnsdk::kMpFail;
  plug->TransmitState(callStart_ + timeDelta, streaming ? kStateStreaming : kStateOneOff);
  return qnsdk::kMpOk;
}

std::int32_t ug_plugin3::sleep() {
  Sleep();
  return qnsdk::kMpOk;
}

std::int32_t ug_plugin3::sendMessageToGui(std::int32_t id, std::int32_t size, const void* data) {
  if (size < 0 || (size > 0 && !data)) return qnsdk::kMpFail;
  my_output_stream& out = AudioMaster()->Shell()->GetDspToGuiStream();
  // What the queue could ever hold of one frame (its header and the message's own two words
  // besides); a larger one would only be dropped there.
  constexpr std::int32_t kLargest = interThreadQue::kDspToGuiOverflowLimit - 20;
  if (size > kLargest) {
    WriteRefusedValueMessageBox(out, name_, size, kLargest);
    return qnsdk::kMpFail;
  }
  WriteSdkMessage(out, Handle(), id, data, size);
  return qnsdk::kMpOk;
}

std::int32_t ug_plugin3::getBlockSize(std::int32_t* size) {
  return qnsdk::Answer(size, AudioMaster()->BlockSize());
}

std::int32_t ug_plugin3::getSampleRate(float* rate) {
  return qnsdk::Answer(rate, AudioMaster()->SampleRate());
}

std::int32_t ug_plugin3::getHandle(std::int32_t* handle) { return qnsdk::Answer(handle, Handle()); }

std::int32_t ug_plugin3::getHostId(std::int32_t maxChars, char16_t* text) {
  return qnsdk::CopyText(qnsdk::kHostId, maxChars, text);
}

std::int32_t ug_plugin3::getHostVersion(std::int32_t* version) {
  return qnsdk::Answer(version, qnsdk::kAudioHostVersion);
}

std::int32_t ug_plugin3::getRegisteredName(std::int32_t maxChars, char16_t* text) {
  return qnsdk::CopyText(u"", maxChars, text);
}

std::int32_t ug_plugin3::createPinIterator(void** iterator) {
  if (!iterator) return qnsdk::kMpFail;
  return qnsdk::HandOut(new qnsdk::MpPinIterator(*this), iterator);
}

std::int32_t ug_plugin3::isPerVoice(std::int32_t* perVoice) {
  if (!perVoice) return qnsdk::kMpFail;
  *perVoice = Flags().Has(DspFlag::perVoice) ? 1 : 0;
  return qnsdk::kMpOk;
}

std::int32_t ug_plugin3::createCloneIterator(void** iterator) {
  if (!iterator) return qnsdk::kMpFail;
  // Begins at the root, so a part in any voice sees the whole chain, itself included.
  auto* first = dynamic_cast<ug_plugin3*>(GetFirstClone());
  return (new Sdk3CloneIterator(first ? first : this))
      ->queryInterface(qnsdk::kIidMpCloneIterator, iterator);
}

std::int32_t ug_plugin3::allocateSharedMemory(const char16_t* name, void** data, float sampleRate,
                                              std::int32_t size, std::int32_t* needInitialise) {
  if (!data || !needInitialise) return qnsdk::kMpFail;
  *data = nullptr;
  *needInitialise = 0;
  // Checked after the outputs are cleared, so a refused size leaves null and 0 behind.
  if (size < 0) return qnsdk::kMpFail;
  bool fill = false;
  const std::int32_t result =
      AllocateSharedMemory(TextOrEmpty(name), data, sampleRate, size, &fill, false);
  *needInitialise = fill ? 1 : 0;
  return result;
}

std::int32_t ug_plugin3::resolveFilename(const char16_t* name, std::int32_t maxChars,
                                         char16_t* text) {
  return qnsdk::CopyText(
      AudioMaster()->Shell()->ResolveFilename(TextOrEmpty(name), std::u16string()), maxChars, text);
}

std::int32_t ug_plugin3::openProtectedFile(const char16_t* name, qnsdk::IProtectedFile** file) {
  // A null name is looked up as an empty text; only a missing file pointer is refused outright.
  if (!file) return qnsdk::kMpFail;
  *file = OpenProtectedDiskFile(*AudioMaster()->Shell(), TextOrEmpty(name));
  return *file ? qnsdk::kMpOk : qnsdk::kMpFail;
}

}  // namespace quillon
