#pragma once
// The DSP module of a second-generation older-SDK module (export "makeModule"). Unlike the first
// generation it is processed piecewise: the block is cut at its events' times, new pin values
// are in the module's variables (texts as fresh 8-bit copies) before the events of their sample
// reach the event function, and MIDI longer than 3 bytes never reaches it.
// Threads as ug_plugin.

#include "engine/oldsdk/ug_plugin.h"

namespace quillon {

class ug_plugin2 : public ug_plugin {
 public:
  ug_plugin2();

  // Keeps the descriptor, module object, dispatcher, sub-process and event functions.
  void Attach(oldsdk::DspDescriptor2* descriptor);
  // Whether `descriptor` is this wrapper's own (the callback refuses others).
  bool Owns(const void* descriptor) const { return descriptor && descriptor == descriptor_; }

  ug_base* Create() override;
  void Process(std::int32_t offset, std::int32_t count) override;
  void HandleEvent(TimedEvent* event) override;
  bool NoEventsPending() override { return ug_base::NoEventsPending(); }

 protected:
  void ReloadSubProcess() override;

 private:
  void RunModule(std::int32_t offset, std::int32_t count);
  // The number of MIDI input plugs before plug `index`.
  std::int32_t MidiInputsBefore(std::int32_t index) const;

  void* object_ = nullptr;
  oldsdk::SubProcess2 subProcess_ = nullptr;
  oldsdk::EventFunction event_ = nullptr;
};

}  // namespace quillon
