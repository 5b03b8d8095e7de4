#pragma once
// The GUI side of patch automation for one parameter host (a patch manager, a hosted plug-in's
// document): GUI pins bound to fields of its parameters. The first bind of a (parameter handle, field) makes an output pin of the field's
// datatype (per voice when asked), fills it from the parameter (every voice of a polyphonic one,
// else voice 0) and keeps it in its own pin map; later binds of that field share the pin. The
// bound input then follows that output.
//
// Both ways: a value a bound input writes reaches the output, whose delegate writes the field of
// the parameter (with the voice for per-voice pins), which sends it on to the DSP side and the
// host; a field change from anywhere else (host automation, a program change, the DSP side)
// reaches the output as a registered client of the manager, and from it every bound input. The
// write of a GUI value comes back to its own output as an equal value, so it ends there.
//
// Registered with the host while it lives; its pins die with it (bound inputs fall back to
// their null features). GUI thread only.

#include <cstdint>
#include <map>
#include <utility>

#include "panel/pins/HasGuiPins.h"
#include "patches/IGuiHost.h"

namespace quillon {

class IGuiPin;

class GuiPatchAutomator final : public HasGuiPins, public IGuiHostClient {
 public:
  explicit GuiPatchAutomator(IGuiHost& host);
  ~GuiPatchAutomator() override;
  GuiPatchAutomator(const GuiPatchAutomator&) = delete;
  GuiPatchAutomator& operator=(const GuiPatchAutomator&) = delete;

  IGuiHost& Host() const { return host_; }
  // Binds the input `pin` to the field; false (the pin left as it was) when the host has no
  // parameter of that handle, the field has no datatype with a GUI pin, or the pin is not an
  // input of the output's kind and value type.
  bool AddPin(std::int32_t handle, std::int32_t field, IGuiPin& pin, bool perVoice);
  // The output pin of a bound field, or null.
  IGuiPin* OutputOf(std::int32_t handle, std::int32_t field) const;

  void OnParameterFieldChanged(std::int32_t handle, std::int32_t field, std::int32_t voice,
                               const void* data, std::int32_t size) override;

 private:
  IGuiPin* MakeOutput(IGuiHostParameter& parameter, std::int32_t field, bool perVoice);
  // The output's value (of `voice`) into the parameter's field.
  void WriteBack(std::int32_t handle, std::int32_t field, std::int32_t voice);

  IGuiHost& host_;
  struct Output {
    IGuiPin* pin;
    bool perVoice;
  };
  std::map<std::pair<std::int32_t, std::int32_t>, Output> outputs_;
  std::int32_t nextIndex_ = 0;
};

}  // namespace quillon
