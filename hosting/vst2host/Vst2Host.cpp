/*
 * Drives one plug-in through its dispatcher and answers the calls it makes back. Loading keeps a
 * pointer to the plug-in's record; life cycle calls, parameters and blocks then go through
 * Vst2Library's guarded calls on it. Calls from the plug-in enter by a static callback, which
 * finds the host object and hands them to the virtual answer. Automation and MIDI received that
 * way pile up in vectors until clearRecords empties them.
 */
#include "hosting/vst2host/Vst2Host.h"

#include "platform/vst2/HostText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace quillon::hosting {
namespace {

using namespace quillon::vst2;

// Rebuilds the pointer table for every block, as callers may pass a different block each time.
// Because load reserves the plug-in's channel counts, the resize allocates only for a block with
// more channels than that.
void pointAt(std::vector<std::vector<float>>& channels, std::vector<float*>& pointers) {
  pointers.resize(channels.size());
  for (std::size_t c = 0; c < channels.size(); ++c) pointers[c] = channels[c].data();
}

}  // namespace

AudioBlock::AudioBlock(std::int32_t inputChannels, std::int32_t outputChannels, std::int32_t frames)
    : frames(frames),
      inputs(static_cast<std::size_t>(inputChannels),
             std::vector<float>(static_cast<std::size_t>(frames))),
      outputs(static_cast<std::size_t>(outputChannels),
              std::vector<float>(static_cast<std::size_t>(frames))) {}

Vst2Host::Vst2Host(HostOptions options) : options_(std::move(options)) {}

// A derived part is already destroyed here, so host calls the plug-in makes while it closes reach
// this class's own answer.
Vst2Host::~Vst2Host() { unload(); }

bool Vst2Host::load(const std::filesystem::path& library, EntryName entry) {
  // Vst2Library::Load would free an earlier library without sending effClose, so the earlier
  // plug-in is closed here first.
  unload();
  error_.clear();
  // The plug-in may call back from inside its entry, for instance to ask the host version, so
  // answer can run while effect_ is still null.
  switch (library_.Load(library, entry, &Vst2Host::callback, this)) {
    case LoadFailure::none:
      effect_ = library_.Effect();
      // The first block then allocates nothing on the audio thread either.
      inputPointers_.reserve(static_cast<std::size_t>(effect_->numInputs));
      outputPointers_.reserve(static_cast<std::size_t>(effect_->numOutputs));
      return true;
    case LoadFailure::library:
      error_ = "cannot load " + library.string() + ": " + library_.LibraryError();
      break;
    case LoadFailure::noEntry:
      error_ = entry == EntryName::main            ? "no entry named main"
               : entry == EntryName::vstPluginMain ? "no entry named VSTPluginMain"
                                                   : "no entry named VSTPluginMain or main";
      break;
    case LoadFailure::noEffect:
      error_ = "the entry answered no effect";
      break;
    case LoadFailure::notAnEffect:
      error_ = "the record lacks the 'VstP' magic";
      break;
    case LoadFailure::tooManyChannels:
      error_ =
          "the record declares more than " + std::to_string(kMaxChannels) + " inputs or outputs";
      break;
  }
  // effect_ is null after the unload above, so later dispatches on this object simply return 0.
  return false;
}

void Vst2Host::unload() {
  // effClose runs code inside the library, so it has to come before the library is freed.
  close();
  library_.Free();
}

std::intptr_t Vst2Host::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                 void* ptr, float opt) {
  return Vst2Library::Dispatch(effect_, opcode, index, value, ptr, opt);
}

void Vst2Host::open() { dispatch(effOpen); }

void Vst2Host::setSampleRate(double rate) {
  // The rate travels in the float argument and is rounded to single precision; 44100 passes
  // exactly. The block size travels in the integer value instead.
  dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void Vst2Host::setBlockSize(std::int32_t size) { dispatch(effSetBlockSize, 0, size); }

void Vst2Host::resume() {
  dispatch(effMainsChanged, 0, 1);
  resumed_ = true;
}

void Vst2Host::suspend() {
  dispatch(effMainsChanged, 0, 0);
  resumed_ = false;
}

void Vst2Host::start() {
  open();
  setSampleRate(options_.sampleRate);
  setBlockSize(options_.blockSize);
  resume();
}

void Vst2Host::close() {
  // Makes a second close do nothing, as when the caller closes and the destructor then unloads.
  if (effect_ == nullptr) return;
  if (resumed_) suspend();
  dispatch(effClose);
  // The plug-in's record ends with effClose, so the pointer is dropped at once. library_ keeps its
  // copy until it is freed, but only load reads that one.
  effect_ = nullptr;
}

AudioBlock Vst2Host::makeBlock(std::int32_t frames) const {
  if (effect_ == nullptr) throw std::logic_error("no plug-in loaded");
  return AudioBlock(effect_->numInputs, effect_->numOutputs, frames);
}

void Vst2Host::run(AudioBlock& block, std::span<const MidiEvent> events, ProcessCall call) {
  if (effect_ == nullptr) throw std::logic_error("no plug-in loaded");
  // The counts are read afresh from the record, so a plug-in that has raised them since the block
  // was made is caught here. Extra channels are accepted.
  if (block.inputs.size() < static_cast<std::size_t>(effect_->numInputs) ||
      block.outputs.size() < static_cast<std::size_t>(effect_->numOutputs)) {
    throw std::invalid_argument("the block has fewer channels than the plug-in");
  }
  // Events go in before the audio call they belong to. The record stays in events_ until the next
  // fill, so the plug-in may follow its pointers throughout the call below.
  if (!events.empty()) dispatch(effProcessEvents, 0, 0, events_.fill(events));
  pointAt(block.inputs, inputPointers_);
  pointAt(block.outputs, outputPointers_);
  // If the plug-in left the chosen pointer null, Vst2Library::Process returns at once and the
  // block keeps its contents.
  const ProcessProc proc =
      call == ProcessCall::replacing ? effect_->processReplacing : effect_->process;
  Vst2Library::Process(proc, effect_, inputPointers_.data(), outputPointers_.data(), block.frames);
}

std::string Vst2Host::readText(std::int32_t opcode, std::int32_t index, std::intptr_t value) {
  std::array<char, kTextScratchSize> buffer{};
  dispatch(opcode, index, value, buffer.data());
  // The length is bounded by the buffer, so a text that fills it without a terminator still ends
  // there. A plug-in that writes nothing yields an empty string, because the buffer starts zeroed.
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::string Vst2Host::effectName() { return readText(effGetEffectName); }

std::string Vst2Host::parameterName(std::int32_t index) { return readText(effGetParamName, index); }

std::string Vst2Host::parameterDisplay(std::int32_t index) {
  return readText(effGetParamDisplay, index);
}

std::string Vst2Host::programName() { return readText(effGetProgramName); }

std::int32_t Vst2Host::canDo(const std::string& what) {
  // The narrowing keeps small negative answers, so -1 arrives as -1. A result of 0 can also mean
  // that no plug-in is loaded or that it threw.
  return static_cast<std::int32_t>(dispatch(effCanDo, 0, 0, const_cast<char*>(what.c_str())));
}

float Vst2Host::getParameter(std::int32_t index) {
  return Vst2Library::GetParameter(effect_, index);
}

void Vst2Host::setParameter(std::int32_t index, float value) {
  Vst2Library::SetParameter(effect_, index, value);
}

std::vector<std::uint8_t> Vst2Host::getChunk(ChunkKind kind) {
  void* data = nullptr;
  // The plug-in stores the address of its own memory in `data` and returns the size. The bytes are
  // copied out below, so the result does not depend on how long the plug-in keeps that memory.
  const std::intptr_t size = dispatch(effGetChunk, static_cast<std::int32_t>(kind), 0, &data);
  if (data == nullptr || size <= 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::intptr_t Vst2Host::setChunk(std::span<const std::uint8_t> data, ChunkKind kind) {
  // The plug-in gets the caller's memory directly, not a copy; the const_cast only fits the
  // dispatcher's signature.
  return dispatch(effSetChunk, static_cast<std::int32_t>(kind),
                  static_cast<std::intptr_t>(data.size()), const_cast<std::uint8_t*>(data.data()));
}

std::optional<ERect> Vst2Host::editorRect() {
  ERect* rect = nullptr;
  // Both a nonzero answer and a pointer are required: a rectangle handed out with an answer of 0
  // counts as none.
  if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) return std::nullopt;
  return *rect;
}

void Vst2Host::clearRecords() {
  automations_.clear();
  midiFromPlugin_.clear();
  lastTimeInfoFilter_ = 0;
}

std::intptr_t Vst2Host::callback(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
  // The plug-in holds only a plain function pointer, so the object is recovered from the record or
  // from the entry call in progress. A call that matches neither is answered 0.
  auto* host = static_cast<Vst2Host*>(Vst2Library::HostOf(effect, &Vst2Host::callback));
  return host != nullptr ? host->answer(opcode, index, value, ptr, opt) : 0;
}

std::intptr_t Vst2Host::answer(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                               void* ptr, float opt) {
  switch (opcode) {
    case audioMasterAutomate:
      automations_.push_back({index, opt});
      return 0;
    case audioMasterVersion:
      return options_.version;
    case audioMasterWantMidi:
      return 1;
    case audioMasterGetTime:
      // The filter is recorded even when there is no time info to give.
      lastTimeInfoFilter_ = static_cast<std::int32_t>(value);
      if (!timeInfo_) return 0;
      // The reply is a member because the plug-in reads it after this call returns. Being a copy,
      // it also keeps plug-in writes away from timeInfo_; the next request overwrites it.
      timeReply_ = *timeInfo_;
      return reinterpret_cast<std::intptr_t>(&timeReply_);
    case audioMasterProcessEvents:
      return recordEvents(static_cast<const VstEvents*>(ptr));
    case audioMasterIOChanged:
    case audioMasterNeedIdle:
    case audioMasterSizeWindow:
    case audioMasterUpdateDisplay:
      // Acknowledged without acting: a derived host that wants to resize or redraw has to do so in
      // its own answer.
      return 1;
    case audioMasterGetSampleRate:
      // The answer is an integer, so a fraction is cut off: 44100.5 is answered as 44100.
      return static_cast<std::intptr_t>(options_.sampleRate);
    case audioMasterGetBlockSize:
      return options_.blockSize;
    case audioMasterGetCurrentProcessLevel:
      return options_.processLevel;
    case audioMasterGetVendorString:
      copyHostText(static_cast<char*>(ptr), options_.vendor, kVstMaxVendorStrLen);
      return 1;
    case audioMasterGetProductString:
      copyHostText(static_cast<char*>(ptr), options_.product, kVstMaxProductStrLen);
      return 1;
    case audioMasterGetVendorVersion:
      return 1;
    case audioMasterCanDo:
      return ptr != nullptr && options_.canDo.count(static_cast<const char*>(ptr)) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

std::intptr_t Vst2Host::recordEvents(const VstEvents* events) {
  if (events == nullptr) return 0;
  for (std::int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = eventAt(*const_cast<VstEvents*>(events), static_cast<std::size_t>(i));
    if (event == nullptr) continue;
    if (event->type == kVstMidiType) {
      const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(midi->midiData);
      // Three bytes are stored whatever the status byte, so a two-byte message also carries the
      // third byte of its record.
      midiFromPlugin_.push_back({midi->deltaFrames, {bytes, bytes + 3}});
    } else if (event->type == kVstSysExType) {
      const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(sysex->sysexDump);
      // The dump is copied, as the plug-in owns it. A negative length counts as 0 and records an
      // empty message.
      midiFromPlugin_.push_back(
          {sysex->deltaFrames, {bytes, bytes + std::max(sysex->dumpBytes, 0)}});
    }
  }
  return 1;
}

}  // namespace quillon::hosting
