#pragma once
// Fixtures for the patch-memory tests: a stand-in for the structure that owns a patch manager
// (seeded handle registry, a GUI-to-DSP queue behind an "engine present" switch, recorded calls
// to the plug-in object), a GUI client that records field notices, the messages a test reads
// back from the queue, and a writer of patch-memory blocks in the older layouts.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/handles/HandleRegistry.h"
#include "engine/patch/PatchValue.h"
#include "engine/queue/interThreadQue.h"
#include "patches/CPatchManager.h"
#include "patches/IGuiHost.h"
#include "patches/IPatchOwner.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "engine/module/ParameterDescription.h"
#include "tests/engine/queue/QueTestSupport.h"

namespace quillon::test {

class FakePatchOwner final : public IPatchOwner {
 public:
  static constexpr std::int32_t kStructureHandle = 5;

  explicit FakePatchOwner(std::uint32_t seed = 1) : registry(seed) {}

  HandleRegistry& GetHandleRegistry() override { return registry; }
  bool HasEngine() override { return engine; }
  interThreadQue* GetDspQueue() override { return engine && !otherThread ? &queue : nullptr; }
  CDocOb* GetStructureObject() override { return nullptr; }
  std::int32_t GetStructureHandle() override { return kStructureHandle; }
  std::int32_t GetProgramCount() override { return programCount; }
  void SetPluginProgram(std::int32_t program, ChangeStamp) override {
    pluginPrograms.push_back(program);
  }
  void UpdateHostDisplay() override { ++displayUpdates; }
  void OnPatchesChanged() override { ++patchesChanged; }
  void OnPatchCommand(std::int32_t command) override { commands.push_back(command); }
  bool IgnoresProgramChange(CDocOb*) override { return structureIgnoresProgramChange; }
  bool IsOlderSdkModule(CDocOb*) override { return false; }
  void OnParameterChanged(PatchParameter_base& parameter, std::int32_t field) override {
    changedFields.push_back(field);
    noAutomationSeen.push_back(parameter.NoAutomation());
  }

  // Every message written to the queue since the last call.
  std::vector<Delivered> TakeMessages() {
    RecordingReceiver receiver;
    queue.ReadAndDispatch(receiver);
    return receiver.got;
  }

  HandleRegistry registry;
  interThreadQue queue{interThreadQue::kGuiToDspRingSize};
  bool engine = false;
  // The caller stands for a thread that is not the queue's writer.
  bool otherThread = false;
  std::int32_t programCount = 128;
  bool structureIgnoresProgramChange = false;
  std::vector<std::int32_t> pluginPrograms, commands, changedFields, noAutomationSeen;
  std::int32_t displayUpdates = 0;
  std::int32_t patchesChanged = 0;
};

struct FieldNotice {
  std::int32_t handle, field;
  bool operator==(const FieldNotice&) const = default;
};

class RecordingClient final : public IGuiHostClient {
 public:
  void OnParameterFieldChanged(std::int32_t handle, std::int32_t field, std::int32_t, const void*,
                               std::int32_t) override {
    notices.push_back({handle, field});
  }
  std::vector<FieldNotice> notices;
};

inline ParameterDescription Describe(std::int32_t id, std::int32_t datatype, std::u16string name,
                                     ParameterFlags flags = ParameterFlag::persistent,
                                     std::u16string defaultText = u"",
                                     std::u16string metadata = u"") {
  ParameterDescription d;
  d.id = id;
  d.datatype = datatype;
  d.name = std::move(name);
  d.flags = flags;
  d.defaultText = std::move(defaultText);
  d.metadata = std::move(metadata);
  return d;
}

template <typename T>
Bytes BytesOf(const T& value) {
  Bytes out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

// One message's payload as an input stream; reads past the end give zeros.
class PayloadIn final : public my_input_stream {
 public:
  explicit PayloadIn(Bytes bytes) : bytes_(std::move(bytes)) {}
  void Read(void* data, std::int32_t count) override {
    const std::int32_t n = std::max(0, std::min(count, Remaining()));
    if (n) std::memcpy(data, bytes_.data() + at_, static_cast<std::size_t>(n));
    if (count > n)
      std::memset(static_cast<std::uint8_t*>(data) + n, 0, static_cast<std::size_t>(count - n));
    at_ += static_cast<std::size_t>(n);
  }
  std::int32_t Remaining() const override { return static_cast<std::int32_t>(bytes_.size() - at_); }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

// Writes a patch-memory block field by field, as older versions of the system wrote them.
class BlockWriter {
 public:
  BlockWriter& Int(std::int32_t v) { return put(v); }
  BlockWriter& Short(std::int16_t v) { return put(v); }
  BlockWriter& Float(float v) { return put(v); }
  BlockWriter& Byte(std::uint8_t v) { return put(v); }
  BlockWriter& Text(const std::u16string& text) {
    ArchiveWriteWstring(ar_, text);
    return *this;
  }
  Bytes Take() { return ar_.TakeBytes(); }

 private:
  template <typename T>
  BlockWriter& put(T v) {
    ar_ << v;
    return *this;
  }
  platform::CArchive ar_{platform::CArchive::store};
};

// The project record of a ranged float parameter "Gain" (handle 42, stored handle 77, id 2,
// two patches 1.5 and 2.5, range -1..1) as the authoring tool writes it for version V.
inline void WriteFloatParameterRecord(BlockWriter& w, std::int32_t v, bool persistent) {
  w.Int(42);  // handle
  if (v <= 95310) return;
  w.Short(0);  // plug: null reference
  if (v <= 95390) return;
  w.Text(u"Gain");
  if (v <= 95400) return;
  w.Byte(0).Int(0x02000007);  // ignore program change, automation
  if (v >= 111000) w.Text(u"F0 F7");
  if (v <= 95600) return;
  w.Byte(1);  // private
  if (v < 111000) return;
  if (v >= 111360) w.Byte(1);     // stored-handle kind
  if (v >= 120243) w.Int(15);     // host control
  if (v == 120242) w.Byte(0xAA);  // a byte that is skipped
  if (v >= 120244) w.Int(3);      // host parameter index
  if (v >= 120290) w.Byte(persistent ? 1 : 0);
  w.Text(u"Bender").Int(77).Short(0).Int(2).Byte(0).Byte(0).Int(1).Int(2);
  if (persistent || v < 120290)
    for (const float value : {1.5f, 2.5f}) w.Int(4).Float(value);
  w.Float(-1.0f).Float(1.0f);  // metadata: range
}

// The value of voice 0 in a patch, as a T.
template <typename T>
T ValueOf(PatchParameter_base& p, std::int32_t patch, std::int32_t voice = 0) {
  std::int32_t size = 0;
  const std::uint8_t* data = p.ValueData(voice, patch, size);
  T value{};
  if (data && size >= static_cast<std::int32_t>(sizeof(T))) std::memcpy(&value, data, sizeof(T));
  return value;
}

}  // namespace quillon::test
