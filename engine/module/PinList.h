#pragma once
// The typed, one-line pin declarations of a module class (how to write one: ModuleClass.h).
//
//   void ListInterface(PinList& pins) override {
//     pins.AudioIn(u"Signal In", &in_).Default(u"0").Linear();
//     pins.EnumIn(u"Mode", &mode_).List(u"Off,Slow,Fast").Default(u"1");
//     pins.AudioOut(u"Signal Out", &out_);
//   }
//
// Pins are numbered in the order listed. Each datatype takes a pointer to the C++ type that holds
// its value (PinValue below), so a member of the wrong type does not compile; a pin bound to
// nothing (nullptr, or no argument) gets storage of its own. MIDI inputs have no value: their
// messages arrive as events.
//
// GUI thread, while a module type or a module's plugs are made.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/module/MpBlob.h"
#include "engine/module/PinDescription.h"
#include "engine/module/PlugConnection.h"

namespace quillon {

// The C++ type a pin of that datatype is bound to: audio pins bind the pointer to the samples of
// the current block, MIDI outputs their sender (MIDI inputs bind nothing).
template <std::int32_t kDatatype>
constexpr auto PinValueTag() {
  if constexpr (kDatatype == kDtEnum)
    return std::type_identity<std::int16_t>{};
  else if constexpr (kDatatype == kDtText)
    return std::type_identity<std::u16string>{};
  else if constexpr (kDatatype == kDtMidi)
    return std::type_identity<MidiOutputPin>{};
  else if constexpr (kDatatype == kDtDouble)
    return std::type_identity<double>{};
  else if constexpr (kDatatype == kDtBool)
    return std::type_identity<bool>{};
  else if constexpr (kDatatype == kDtAudio)
    return std::type_identity<float*>{};
  else if constexpr (kDatatype == kDtFloat)
    return std::type_identity<float>{};
  else if constexpr (kDatatype == kDtInt)
    return std::type_identity<std::int32_t>{};
  else if constexpr (kDatatype == kDtBlob)
    return std::type_identity<MpBlob>{};
}
template <std::int32_t kDatatype>
using PinValue = typename decltype(PinValueTag<kDatatype>())::type;

// The pin just listed, for the optional settings that follow it on its line.
class PinLine {
 public:
  explicit PinLine(PinDescription& pin) : pin_(pin) {}

  // The value an unwired input or a fresh output starts with, as text ("0", "5.5", "Hello").
  PinLine& Default(std::u16string text) { return Set(&PinDescription::SetDefaultText, text); }
  // An enum pin's entries ("Off,On" or "Low=1,High=10"); a file pin's extension.
  PinLine& List(std::u16string text) { return Set(&PinDescription::SetMetadata, text); }
  // A value range: four comma-separated numbers.
  PinLine& Range(std::u16string text) { return Set(&PinDescription::SetMetadata, text); }
  PinLine& Notes(std::u16string text) { return Set(&PinDescription::SetNotes, text); }
  // Any pin flags (PinFlag in PinDescription.h); the common ones have names below.
  PinLine& Flags(PinFlags flags) {
    pin_.AddFlags(flags);
    return *this;
  }
  // The document shows a spare copy of the pin for each wire drawn to it.
  PinLine& AutoDuplicate() { return Flags(PinFlag::autoDuplicate); }
  // An audio input whose module is linear in it (sums of inputs may be folded before it).
  PinLine& Linear() { return Flags(PinFlag::linearInput); }
  // Hidden from the user; for wiring made by the system.
  PinLine& Private() { return Flags(PinFlag::isPrivate); }
  PinLine& Filename() { return Flags(PinFlag::filename); }

 private:
  PinLine& Set(void (PinDescription::*set)(std::u16string), std::u16string& text) {
    (pin_.*set)(std::move(text));
    return *this;
  }

  PinDescription& pin_;
};

class PinList {
 public:
  PinLine AudioIn(std::u16string name, PinValue<kDtAudio>* samples = nullptr) {
    return Add(std::move(name), kDirIn, kDtAudio, nullptr, samples);
  }
  PinLine AudioOut(std::u16string name, PinValue<kDtAudio>* samples = nullptr) {
    return Add(std::move(name), kDirOut, kDtAudio, nullptr, samples);
  }
  PinLine FloatIn(std::u16string name, PinValue<kDtFloat>* value = nullptr) {
    return In<kDtFloat>(std::move(name), value);
  }
  PinLine FloatOut(std::u16string name, PinValue<kDtFloat>* value = nullptr) {
    return Out<kDtFloat>(std::move(name), value);
  }
  PinLine DoubleIn(std::u16string name, PinValue<kDtDouble>* value = nullptr) {
    return In<kDtDouble>(std::move(name), value);
  }
  PinLine DoubleOut(std::u16string name, PinValue<kDtDouble>* value = nullptr) {
    return Out<kDtDouble>(std::move(name), value);
  }
  PinLine IntIn(std::u16string name, PinValue<kDtInt>* value = nullptr) {
    return In<kDtInt>(std::move(name), value);
  }
  PinLine IntOut(std::u16string name, PinValue<kDtInt>* value = nullptr) {
    return Out<kDtInt>(std::move(name), value);
  }
  PinLine BoolIn(std::u16string name, PinValue<kDtBool>* value = nullptr) {
    return In<kDtBool>(std::move(name), value);
  }
  PinLine BoolOut(std::u16string name, PinValue<kDtBool>* value = nullptr) {
    return Out<kDtBool>(std::move(name), value);
  }
  PinLine EnumIn(std::u16string name, PinValue<kDtEnum>* value = nullptr) {
    return In<kDtEnum>(std::move(name), value);
  }
  PinLine EnumOut(std::u16string name, PinValue<kDtEnum>* value = nullptr) {
    return Out<kDtEnum>(std::move(name), value);
  }
  PinLine TextIn(std::u16string name, PinValue<kDtText>* value = nullptr) {
    return In<kDtText>(std::move(name), value);
  }
  PinLine TextOut(std::u16string name, PinValue<kDtText>* value = nullptr) {
    return Out<kDtText>(std::move(name), value);
  }
  PinLine BlobIn(std::u16string name, PinValue<kDtBlob>* value = nullptr) {
    return In<kDtBlob>(std::move(name), value);
  }
  PinLine BlobOut(std::u16string name, PinValue<kDtBlob>* value = nullptr) {
    return Out<kDtBlob>(std::move(name), value);
  }
  PinLine MidiIn(std::u16string name) { return Add(std::move(name), kDirIn, kDtMidi, nullptr); }
  PinLine MidiOut(std::u16string name, PinValue<kDtMidi>* sender = nullptr) {
    return Out<kDtMidi>(std::move(name), sender);
  }

  const std::vector<PinDescription>& Pins() const { return pins_; }
  std::vector<PinDescription>& Pins() { return pins_; }
  std::size_t size() const { return pins_.size(); }
  const PinDescription& operator[](std::size_t i) const { return pins_[i]; }

 private:
  template <std::int32_t kDatatype>
  PinLine In(std::u16string name, PinValue<kDatatype>* value) {
    return Add(std::move(name), kDirIn, kDatatype, value);
  }
  template <std::int32_t kDatatype>
  PinLine Out(std::u16string name, PinValue<kDatatype>* value) {
    return Add(std::move(name), kDirOut, kDatatype, value);
  }
  PinLine Add(std::u16string name, std::int32_t direction, std::int32_t datatype, void* value,
              float** samples = nullptr) {
    return PinLine(pins_.emplace_back(std::move(name), direction, datatype, value, samples));
  }

  std::vector<PinDescription> pins_;
};

}  // namespace quillon
