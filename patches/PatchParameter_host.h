#pragma once
// Five host controls served by the patch manager itself instead of by a stored value: the patch
// commands, the MIDI input channel, the program names list, the current program and its name.
// Their field 0 is read from and written to the patch manager; they keep no storage, have no DSP
// twin, are private and not persistent, and answer true for field 16.
//
// | host control | class                                 | value                  | metadata        | id |
// | 0            | PatchParameter_host_PatchCommands     | reads 0, runs commands | enum list       |    |
// | 1            | PatchParameter_host_MidiChannelIn     | MIDI channel ("setc")  | range 0..16     |    |
// | 2            | PatchParameter_host_ProgramNamesList  | "1:A,2:B," (read only) | extension       | 27 |
// | 3            | PatchParameter_host_Program           | current program        | range 0..127    | 25 |
// | 4            | PatchParameter_host_ProgramName       | current program's name | extension       | 26 |
// GUI thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "patches/PatchParameter_base.h"

namespace quillon {

// The Program control's normalised value, program / 127, and the program a value selects:
// x * 127 truncated, within 0..127; none for NaN. Each program's value selects it again.
float NormalizedOfProgram(std::int32_t program);
std::optional<std::int32_t> ProgramOfNormalized(float normalised);

class PatchParameter_host : public PatchParameter_base {
 public:
  bool HasDspTwin() const override { return false; }
  std::int32_t Datatype() const override { return -1; }
  bool IsVariableSize() const override { return isText_; }
  std::int32_t ValueSize() const override { return isText_ ? 0 : 4; }

  void SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t voice,
                std::int32_t patch) override;
  FieldBytes GetField(std::int32_t field, std::int32_t voice, std::int32_t patch) override;
  std::int32_t GetFieldSize(std::int32_t field, std::int32_t voice, std::int32_t patch) override;
  std::int32_t GetFieldDatatype(std::int32_t field) const override;
  void ReadValues(my_input_stream& in) override;
  void OnProgramChange(std::int32_t) override {}
  void CopyCurrentToPatches(std::int32_t, std::int32_t) override {}
  void SerializePatchValues(platform::CArchive&, std::int32_t, std::int32_t, bool) override {}

  // The value in raw form (int32, or UTF-16 units) and its writer.
  virtual std::vector<std::uint8_t> GetHostValue() = 0;
  virtual void SetHostValue(const void* data, std::int32_t size) = 0;

 protected:
  // An int kind with a range, the patch commands with an enum list, or a text kind.
  enum class Kind { ranged, commands, text };
  PatchParameter_host(Kind kind, const std::u16string& name);

  std::vector<std::uint8_t> DefaultBytes() const override { return {}; }
  static std::vector<std::uint8_t> IntBytes(std::int32_t value);
  static std::vector<std::uint8_t> TextBytes(const std::u16string& text);
  void SetRange(std::int32_t minimum, std::int32_t maximum);

 private:
  bool metadataField(std::int32_t field, std::vector<std::uint8_t>& bytes) const;

  Kind kind_;
  bool isText_;
  std::int32_t minimum_ = 0;
  std::int32_t maximum_ = 10;
  // The enum list of the patch commands or the (empty) extension of the text kinds.
  std::u16string text_;
};

class PatchParameter_host_PatchCommands final : public PatchParameter_host {
 public:
  PatchParameter_host_PatchCommands();
  std::int32_t DspClassId() const override { return 21; }
  std::vector<std::uint8_t> GetHostValue() override { return IntBytes(0); }
  void SetHostValue(const void* data, std::int32_t size) override;
};

class PatchParameter_host_MidiChannelIn final : public PatchParameter_host {
 public:
  PatchParameter_host_MidiChannelIn();
  std::int32_t DspClassId() const override { return 24; }
  std::vector<std::uint8_t> GetHostValue() override;
  void SetHostValue(const void* data, std::int32_t size) override;
};

class PatchParameter_host_ProgramNamesList final : public PatchParameter_host {
 public:
  PatchParameter_host_ProgramNamesList();
  std::int32_t DspClassId() const override { return 20; }
  std::vector<std::uint8_t> GetHostValue() override;
  void SetHostValue(const void*, std::int32_t) override {}
};

class PatchParameter_host_Program final : public PatchParameter_host {
 public:
  PatchParameter_host_Program();
  std::int32_t DspClassId() const override { return 24; }
  std::vector<std::uint8_t> GetHostValue() override;
  void SetHostValue(const void* data, std::int32_t size) override;
  // ProgramOfNormalized; NaN is ignored.
  void SetNormalized(float normalised) override;
  // The current program, as a host or a panel reads it when the control is public.
  float GetNormalized(std::int32_t, std::int32_t) override;
  std::u16string ValueText() override;
  void OnProgramChange(std::int32_t) override;
};

class PatchParameter_host_ProgramName final : public PatchParameter_host {
 public:
  PatchParameter_host_ProgramName();
  std::int32_t DspClassId() const override { return 20; }
  std::vector<std::uint8_t> GetHostValue() override;
  void SetHostValue(const void* data, std::int32_t size) override;
  void OnProgramChange(std::int32_t) override;
};

}  // namespace quillon
