#include "tests/support/InProcessHost.h"

#include "platform/vst2/HostText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace quillon::test {
namespace {

using namespace quillon::vst2;

// The host whose entry call is running: the plug-in may call back before its record is known.
thread_local InProcessHost* pendingHost = nullptr;

constexpr char kMarker = '\x7F';

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The records of one block's events, alive until the block ends.
class EventList {
 public:
  explicit EventList(std::span<const MidiEvent> events)
      : record_(static_cast<VstEvents*>(std::calloc(1, vstEventsByteSize(events.size())))) {
    if (record_ == nullptr) throw std::bad_alloc();
    midi_.reserve(events.size());
    sysex_.reserve(events.size());
    for (const MidiEvent& event : events) add(event);
  }
  VstEvents* record() { return record_.get(); }

 private:
  void add(const MidiEvent& event) {
    VstEvent* entry = nullptr;
    if (!event.bytes.empty() && event.bytes[0] == 0xF0) {
      VstMidiSysexEvent& sysex = sysex_.emplace_back();
      sysex.type = kVstSysExType;
      sysex.byteSize = sizeof(VstMidiSysexEvent);
      sysex.deltaFrames = event.deltaFrames;
      sysex.dumpBytes = static_cast<std::int32_t>(event.bytes.size());
      sysex.sysexDump = reinterpret_cast<char*>(const_cast<std::uint8_t*>(event.bytes.data()));
      entry = reinterpret_cast<VstEvent*>(&sysex);
    } else {
      VstMidiEvent& midi = midi_.emplace_back();
      midi.type = kVstMidiType;
      midi.byteSize = sizeof(VstMidiEvent);
      midi.deltaFrames = event.deltaFrames;
      std::copy_n(event.bytes.begin(), std::min<std::size_t>(event.bytes.size(), 3), midi.midiData);
      entry = reinterpret_cast<VstEvent*>(&midi);
    }
    eventAt(*record_, static_cast<std::size_t>(record_->numEvents++)) = entry;
  }

  std::unique_ptr<VstEvents, FreeDeleter> record_;
  std::vector<VstMidiEvent> midi_{};
  std::vector<VstMidiSysexEvent> sysex_{};
};

std::vector<float*> channelPointers(std::vector<std::vector<float>>& channels) {
  std::vector<float*> pointers;
  for (auto& channel : channels) pointers.push_back(channel.data());
  return pointers;
}

}  // namespace

AudioBlock::AudioBlock(std::int32_t inputChannels, std::int32_t outputChannels, std::int32_t frames)
    : frames(frames),
      inputs(static_cast<std::size_t>(inputChannels), std::vector<float>(static_cast<std::size_t>(frames))),
      outputs(static_cast<std::size_t>(outputChannels), std::vector<float>(static_cast<std::size_t>(frames))) {}

InProcessHost::InProcessHost(HostOptions options) : options_(std::move(options)) {}

InProcessHost::~InProcessHost() { unload(); }

bool InProcessHost::load(const std::filesystem::path& library, EntryName entry) {
  unload();
  error_.clear();
  if (!library_.Load(library)) {
    error_ = "cannot load " + library.string() + ": " + library_.ErrorText();
    return false;
  }
  const PluginEntryProc proc = findEntry(entry);
  if (proc == nullptr) {
    unload();
    return false;
  }
  pendingHost = this;
  AEffect* effect = proc(&InProcessHost::callback);
  pendingHost = nullptr;
  if (effect == nullptr || effect->magic != kEffectMagic) {
    error_ = effect == nullptr ? "the entry answered no effect" : "the record lacks the 'VstP' magic";
    unload();
    return false;
  }
  effect_ = effect;
  effect_->resvd1 = reinterpret_cast<std::intptr_t>(this);
  return true;
}

PluginEntryProc InProcessHost::findEntry(EntryName entry) {
  const auto lookUp = [this](const char* name, EntryName used) {
    auto* proc = library_.SymbolAs<PluginEntryProc>(name);
    if (proc != nullptr) usedEntry_ = used;
    return proc;
  };
  PluginEntryProc proc = nullptr;
  if (entry != EntryName::main) proc = lookUp("VSTPluginMain", EntryName::vstPluginMain);
  if (proc == nullptr && entry != EntryName::vstPluginMain) proc = lookUp("main", EntryName::main);
  if (proc == nullptr) {
    error_ = entry == EntryName::main            ? "no entry named main"
             : entry == EntryName::vstPluginMain ? "no entry named VSTPluginMain"
                                                 : "no entry named VSTPluginMain or main";
  }
  return proc;
}

void InProcessHost::unload() {
  close();
  library_.Free();
}

std::intptr_t InProcessHost::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                      float opt) {
  if (effect_ == nullptr) return 0;
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void InProcessHost::open() { dispatch(effOpen); }

void InProcessHost::setSampleRate(double rate) { dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate)); }

void InProcessHost::setBlockSize(std::int32_t size) { dispatch(effSetBlockSize, 0, size); }

void InProcessHost::resume() {
  dispatch(effMainsChanged, 0, 1);
  resumed_ = true;
}

void InProcessHost::suspend() {
  dispatch(effMainsChanged, 0, 0);
  resumed_ = false;
}

void InProcessHost::start() {
  open();
  setSampleRate(options_.sampleRate);
  setBlockSize(options_.blockSize);
  resume();
}

void InProcessHost::close() {
  if (effect_ == nullptr) return;
  if (resumed_) suspend();
  dispatch(effClose);
  effect_ = nullptr;
}

AudioBlock InProcessHost::makeBlock(std::int32_t frames) const {
  if (effect_ == nullptr) throw std::logic_error("no plug-in loaded");
  return AudioBlock(effect_->numInputs, effect_->numOutputs, frames);
}

void InProcessHost::run(AudioBlock& block, std::span<const MidiEvent> events, ProcessCall call) {
  if (effect_ == nullptr) throw std::logic_error("no plug-in loaded");
  if (block.inputs.size() < static_cast<std::size_t>(effect_->numInputs) ||
      block.outputs.size() < static_cast<std::size_t>(effect_->numOutputs)) {
    throw std::invalid_argument("the block has fewer channels than the plug-in");
  }
  EventList list(events);
  if (!events.empty()) dispatch(effProcessEvents, 0, 0, list.record());
  std::vector<float*> inputs = channelPointers(block.inputs);
  std::vector<float*> outputs = channelPointers(block.outputs);
  const ProcessProc proc = call == ProcessCall::replacing ? effect_->processReplacing : effect_->process;
  proc(effect_, inputs.data(), outputs.data(), block.frames);
}

HostText InProcessHost::text(std::int32_t opcode, std::int32_t index, std::intptr_t value) {
  std::array<char, kTextScratchSize> buffer;
  buffer.fill(kMarker);
  dispatch(opcode, index, value, buffer.data());
  std::size_t touched = buffer.size();
  while (touched > 0 && buffer[touched - 1] == kMarker) --touched;
  return HostText{std::string(buffer.data(), strnlen(buffer.data(), touched)), touched};
}

std::string InProcessHost::effectName() { return text(effGetEffectName).text; }

std::string InProcessHost::parameterName(std::int32_t index) { return text(effGetParamName, index).text; }

std::string InProcessHost::parameterDisplay(std::int32_t index) { return text(effGetParamDisplay, index).text; }

std::string InProcessHost::programName() { return text(effGetProgramName).text; }

std::int32_t InProcessHost::canDo(const std::string& what) {
  return static_cast<std::int32_t>(dispatch(effCanDo, 0, 0, const_cast<char*>(what.c_str())));
}

float InProcessHost::getParameter(std::int32_t index) {
  return effect_ != nullptr ? effect_->getParameter(effect_, index) : 0.0f;
}

void InProcessHost::setParameter(std::int32_t index, float value) {
  if (effect_ != nullptr) effect_->setParameter(effect_, index, value);
}

std::vector<std::uint8_t> InProcessHost::getChunk(ChunkKind kind) {
  void* data = nullptr;
  const std::intptr_t size = dispatch(effGetChunk, static_cast<std::int32_t>(kind), 0, &data);
  if (data == nullptr || size <= 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::intptr_t InProcessHost::setChunk(std::span<const std::uint8_t> data, ChunkKind kind) {
  return dispatch(effSetChunk, static_cast<std::int32_t>(kind), static_cast<std::intptr_t>(data.size()),
                  const_cast<std::uint8_t*>(data.data()));
}

std::optional<ERect> InProcessHost::editorRect() {
  ERect* rect = nullptr;
  if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) return std::nullopt;
  return *rect;
}

int InProcessHost::calls(std::int32_t hostOpcode) const {
  const std::lock_guard lock(recordsMutex_);
  return hostOpcode >= 0 && hostOpcode < kNumAudioMasterOpcodes ? calls_[static_cast<std::size_t>(hostOpcode)] : 0;
}

void InProcessHost::clearRecords() {
  const std::lock_guard lock(recordsMutex_);
  calls_.fill(0);
  automations_.clear();
  midiFromPlugin_.clear();
  lastTimeInfoFilter_ = 0;
}

std::intptr_t InProcessHost::callback(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                      void* ptr, float opt) {
  InProcessHost* host = effect != nullptr && effect->resvd1 != 0 ? reinterpret_cast<InProcessHost*>(effect->resvd1)
                                                                 : pendingHost;
  return host != nullptr ? host->answer(opcode, index, value, ptr, opt) : 0;
}

std::intptr_t InProcessHost::answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                    float opt) {
  const std::lock_guard lock(recordsMutex_);
  if (opcode >= 0 && opcode < kNumAudioMasterOpcodes) ++calls_[static_cast<std::size_t>(opcode)];
  switch (opcode) {
    case audioMasterAutomate: automations_.push_back({index, opt}); return 0;
    case audioMasterVersion: return options_.version;
    case audioMasterWantMidi: return 1;
    case audioMasterGetTime:
      lastTimeInfoFilter_ = static_cast<std::int32_t>(value);
      if (!timeInfo_) return 0;
      timeReply_ = *timeInfo_;
      return reinterpret_cast<std::intptr_t>(&timeReply_);
    case audioMasterProcessEvents: return recordEvents(static_cast<const VstEvents*>(ptr));
    case audioMasterIOChanged:
    case audioMasterNeedIdle:
    case audioMasterSizeWindow:
    case audioMasterUpdateDisplay: return 1;
    case audioMasterGetSampleRate: return static_cast<std::intptr_t>(options_.sampleRate);
    case audioMasterGetBlockSize: return options_.blockSize;
    case audioMasterGetVendorString: copyHostText(static_cast<char*>(ptr), options_.vendor, kVstMaxVendorStrLen); return 1;
    case audioMasterGetProductString: copyHostText(static_cast<char*>(ptr), options_.product, kVstMaxProductStrLen); return 1;
    case audioMasterGetVendorVersion: return 1;
    case audioMasterCanDo: return ptr != nullptr && options_.canDo.count(static_cast<const char*>(ptr)) != 0 ? 1 : 0;
    default: return 0;
  }
}

std::intptr_t InProcessHost::recordEvents(const VstEvents* events) {
  if (events == nullptr) return 0;
  for (std::int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = *(events->events + i);
    if (event == nullptr) continue;
    if (event->type == kVstMidiType) {
      const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(midi->midiData);
      midiFromPlugin_.push_back({midi->deltaFrames, {bytes, bytes + 3}});
    } else if (event->type == kVstSysExType) {
      const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(sysex->sysexDump);
      midiFromPlugin_.push_back({sysex->deltaFrames, {bytes, bytes + std::max(sysex->dumpBytes, 0)}});
    }
  }
  return 1;
}

}  // namespace quillon::test
