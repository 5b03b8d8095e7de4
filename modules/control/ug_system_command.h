#pragma once
// "OS Command": starts a program each time "Trigger in" rises above 3.33 V (logic levels of
// LogicLevels.h: it re-arms below 1.67 V), found sample-accurately in a streaming trigger. The
// trigger starts low, so one already high at engine start runs the command at once.
//
// Only the project names the command: the "Command" text stored with the module, taken when the
// engine opens. A "Command" fed by a wire (a text control, a patch parameter that programs, bank
// files, host chunks or automation can set, MIDI) could carry anyone's text, so such a module
// runs nothing, and says so in the log; a text that arrives later is ignored. Both are counted in
// the log at most once a second. Starts are bounded to kMaxStartsPerSecond (after a burst of as
// many), and to kMaxRunning commands running at once (a command runs while its process or
// anything it left in the background in its process group does), for all the "OS Command"
// modules of a plug-in instance together, clones included, and across its engines (the instance
// keeps the bound), with the commands that closed instances of the plug-in left running; the
// rest are skipped and counted in the log, at most once a second for the instance.
//
// The text is never given to a shell: platform/os/ProcessSpawn.h splits it into an argument list
// (spaces, tabs, double quotes) whose first entry names the program, looked for in the plug-in's
// folder, then along PATH. The child works in the plug-in's folder (set in the child alone), gets
// no descriptor of ours, and is not waited for; it is never the host's child, so it runs on when
// the plug-in closes and the system collects it when it ends. Every start, with its command line,
// and every failure to start goes to the plug-in's message log.
//
// The audio thread only counts rises; the polling worker collects the processes that ended and
// starts new ones. Each clone of a polyphonic structure starts its own.
//
// Threads: construction, Open and Close on the GUI thread with the engine stopped; processing on
// the audio thread; Poll on the worker.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "modules/signal/ug_generic_1_1.h"
#include "platform/os/OnceASecondTally.h"
#include "platform/os/StartRateLimit.h"
#include "platform/threads/PollingWorker.h"
#include "platform/threads/RecentWork.h"

namespace quillon {

class ug_system_command : public ug_generic_1_1, private platform::PollingWorker::Client {
 public:
  static constexpr int kMaxStartsPerSecond = platform::kProcessStartsPerSecond;
  static constexpr int kMaxRunning = platform::kProcessesAtOnce;

  ug_system_command();
  ~ug_system_command() override;

  ug_base* Create() override { return new ug_system_command; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Close() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  // Scans the trigger for crossings; each one is evaluated at its own sample time.
  void ProcessBlock(std::int32_t offset, std::int32_t count) override;

 private:
  // The trigger at the module clock through the Schmitt levels; a rise runs the command.
  void CheckTrigger();
  // Audio thread: hands the start to the worker.
  void RunCommand();
  // GUI thread, at Open: the stored text when no wire feeds "Command".
  void TakeProjectCommand();
  // Worker (and Close): starts what was handed over, collects ended children.
  bool Poll() override;
  // Until woken once nothing was handed over for longer than what is counted waits to be told.
  std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) override;
  // Any thread: rises or texts wait for the worker.
  bool HandedOver() const;
  void Log(const std::string& line);

  bool triggerHigh_ = false;
  std::int32_t inputState_ = kStateStatic;
  std::u16string command_;  // what the pin carries; never run
  std::u16string projectCommand_;
  bool fromProject_ = false;
  std::atomic<std::int32_t> pending_{0};   // rises the worker has not started yet
  std::atomic<std::int32_t> refused_{0};   // rises of a module whose command is wired
  std::atomic<std::int32_t> newTexts_{0};  // texts that arrived after Open
  // What the log is told of the two above, at most once a second (worker, then Close).
  platform::OnceASecondTally refusedRises_, ignoredTexts_;
  // Worker: what a tally (this module's or the instance's) holds back is told a second after
  // its last telling, at the latest a second after the last count.
  platform::RecentWork recentWork_{std::chrono::milliseconds(1000) +
                                   platform::PollingWorker::kPollInterval};
  platform::StartRateLimit* starts_ = nullptr;  // the instance's, from Open
  std::filesystem::path pluginFolder_;
  std::filesystem::path logFile_;
};

}  // namespace quillon
