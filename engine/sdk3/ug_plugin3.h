#pragma once
// The DSP module that stands in the graph for the DSP part of one newer-SDK module. The module
// type makes a bare wrapper, asks the module's factory for the DSP part with the wrapper's host
// interface, and hands the part over with SetModule. The wrapper holds one reference to it and
// releases it when destroyed.
//
// What is built so far is that creation: the part's open, buffers, events, process and messages
// come with the hosting of newer-SDK modules. Made and destroyed on the thread that builds the
// DSP graph.

#include "engine/module/ug_base.h"
#include "engine/sdk3/Sdk3Interfaces.h"

namespace quillon {

class ug_plugin3 : public ug_base, public qnsdk::IMpHost {
 public:
  ug_plugin3() = default;
  ~ug_plugin3() override;
  ug_plugin3(const ug_plugin3&) = delete;
  ug_plugin3& operator=(const ug_plugin3&) = delete;

  // The host interface handed to the module's factory.
  qnsdk::IMpHost* Host() { return this; }
  // Adopts the caller's reference to the module's audio interface (a previous one is released).
  void SetModule(qnsdk::IMpPlugin* module);
  qnsdk::IMpPlugin* Module() const { return module_; }

  // The host is not reference counted: the engine owns the wrapper.
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return 0; }
  std::int32_t release() override { return 0; }

 private:
  qnsdk::IMpPlugin* module_ = nullptr;
};

}  // namespace quillon
