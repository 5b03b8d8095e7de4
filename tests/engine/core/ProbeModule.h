#pragma once
// A module that records what the engine asks of it: every process call (offset, count, clock),
// every handled event and every pin state change, with hooks to act inside those calls. And an
// engine with a fake shell that tests place such modules in by hand.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/master/QnAudioMaster.h"
#include "engine/queue/QueMessages.h"
#include "engine/module/ug_base.h"
#include "tests/support/FakeShell.h"
#include "tests/support/NamedModuleType.h"

namespace quillon::test {

struct ProcessCall {
  std::int32_t offset;
  std::int32_t count;
  std::int64_t clock;
  bool operator==(const ProcessCall&) const = default;
};

struct HandledEvent {
  std::int64_t time;
  std::int32_t type;
  std::int32_t parm1;
  bool operator==(const HandledEvent&) const = default;
};

struct StateChange {
  std::int64_t time;
  std::int32_t pin;
  std::int32_t state;
  bool operator==(const StateChange&) const = default;
};

class ProbeModule : public ug_base {
 public:
  ProbeModule() { SetProcessFunction(&ProbeModule::Record); }

  void Record(std::int32_t offset, std::int32_t count) {
    calls.push_back({offset, count, Clock()});
    if (onProcess) onProcess(*this, offset, count);
  }
  void HandleEvent(TimedEvent* event) override {
    if (event->type != kEventOpen) handled.push_back({event->time, event->type, event->parm1});
    if (onEvent) onEvent(*this, *event);
    ug_base::HandleEvent(event);
  }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override {
    states.push_back({time, plug->index, state});
  }
  void Tick() { ++ticks; }

  // Adds a pin of its own storage.
  UPlug* AddPin(std::int32_t direction, std::int32_t datatype) {
    UPlug* plug = AddPlug(std::make_unique<UPlug>(this, direction, datatype));
    plug->AllocateBuffer();
    return plug;
  }

  std::vector<ProcessCall> calls;
  std::vector<HandledEvent> handled;
  std::vector<StateChange> states;
  std::int32_t ticks = 0;
  std::function<void(ProbeModule&, std::int32_t, std::int32_t)> onProcess;
  std::function<void(ProbeModule&, const TimedEvent&)> onEvent;
};

// Modules go before the engine, so their events return to a living pool.
class EngineFixture {
 public:
  explicit EngineFixture(std::int32_t hostBlock = 96, float sampleRate = 44100.0f)
      : engine(sampleRate, &shell) {
    shell.SetQueueUser(&engine);
    engine.ChooseBlockSize(hostBlock);
    engine.Start();
    engine.SetRunning(true);
  }

  // A probe opened in the run list at that sort order.
  ProbeModule& AddProbe(std::int32_t sortOrder) {
    ProbeModule& m = Adopt(std::make_unique<ProbeModule>());
    m.SetSortOrder(sortOrder);
    m.Open();
    return m;
  }
  template <typename Module>
  Module& Adopt(std::unique_ptr<Module> module) {
    module->SetAudioMaster(&engine);
    Module& m = *module;
    modules.push_back(std::move(module));
    return m;
  }

  FakeShell shell;
  QnAudioMaster engine;
  std::vector<std::unique_ptr<ug_base>> modules;
};

}  // namespace quillon::test
