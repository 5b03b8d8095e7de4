#pragma once
// The pins of a module written on MpPluginBase. A pin is made as a member of the module with its
// pin id (as the module's XML gives it) and registers itself with the module. Audio pins see the
// buffer the host gives them; value and MIDI pins take the events the host hands the module.
// Audio thread, inside the module's calls.

#include <cstdint>

#include "engine/sdk3/Sdk3Interfaces.h"

namespace quillon::qnsdk {

class MpPluginBase;

// Datatype codes of the module XML.
inline constexpr std::int32_t kMpMidi = 2;
inline constexpr std::int32_t kMpAudio = 5;
inline constexpr std::int32_t kMpFloat = 6;

class MpPinBase {
 public:
  MpPinBase(MpPluginBase& owner, std::int32_t id, std::int32_t direction, std::int32_t datatype);
  virtual ~MpPinBase() = default;
  MpPinBase(const MpPinBase&) = delete;
  MpPinBase& operator=(const MpPinBase&) = delete;

  std::int32_t Id() const { return id_; }
  std::int32_t Direction() const { return direction_; }
  std::int32_t Datatype() const { return datatype_; }
  bool IsStreaming() const { return streaming_; }

  virtual void SetBuffer(float*) {}
  // An event of type 100 to 103 for this pin.
  virtual void OnEvent(const MpEvent& event);
  // Event 104: an output sends its value once.
  virtual void SendValue() {}

 protected:
  MpPluginBase& owner_;
  bool streaming_ = false;

 private:
  std::int32_t id_;
  std::int32_t direction_;
  std::int32_t datatype_;
};

class MpAudioInPin final : public MpPinBase {
 public:
  MpAudioInPin(MpPluginBase& owner, std::int32_t id) : MpPinBase(owner, id, kMpPinIn, kMpAudio) {}
  void SetBuffer(float* buffer) override { buffer_ = buffer; }
  const float* Buffer() const { return buffer_; }
  // The sample at `index` of the call; a negative index reads at the module's current position.
  float Value(std::int32_t index = -1) const;

 private:
  const float* buffer_ = nullptr;
};

class MpAudioOutPin final : public MpPinBase {
 public:
  MpAudioOutPin(MpPluginBase& owner, std::int32_t id) : MpPinBase(owner, id, kMpPinOut, kMpAudio) {}
  void SetBuffer(float* buffer) override { buffer_ = buffer; }
  float* Buffer() const { return buffer_; }
  // Announces the stream state at the module's current position.
  void SetStreaming(bool streaming);
  // Event 104: the current state once.
  void SendValue() override { SetStreaming(streaming_); }

 private:
  float* buffer_ = nullptr;
};

class MpFloatInPin final : public MpPinBase {
 public:
  MpFloatInPin(MpPluginBase& owner, std::int32_t id) : MpPinBase(owner, id, kMpPinIn, kMpFloat) {}
  void OnEvent(const MpEvent& event) override;
  float Value() const { return value_; }

 private:
  float value_ = 0.0f;
};

class MpFloatOutPin final : public MpPinBase {
 public:
  MpFloatOutPin(MpPluginBase& owner, std::int32_t id) : MpPinBase(owner, id, kMpPinOut, kMpFloat) {}
  // Stores the value and sends it at the module's current position.
  void Set(float value);
  void SendValue() override;

 private:
  float value_ = 0.0f;
};

class MpMidiInPin final : public MpPinBase {
 public:
  MpMidiInPin(MpPluginBase& owner, std::int32_t id) : MpPinBase(owner, id, kMpPinIn, kMpMidi) {}
  // Hands the message to the module's OnMidiMessage.
  void OnEvent(const MpEvent& event) override;
};

}  // namespace quillon::qnsdk
