/*
 * Starts the project's stored command each time the trigger input rises. The audio side only
 * detects rises and counts them in atomics; Poll, called by the polling worker, takes the counts,
 * starts the processes and writes the log. Open fixes the command text and the folders before it
 * registers with the worker, and Close takes the module off the worker before a last round. A
 * command that arrives through a wire is never run, only counted and logged.
 */
#include "modules/control/ug_system_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/PlugConnection.h"
#include "modules/control/LogicLevels.h"
#include "platform/files/Files.h"
#include "platform/files/MessageLog.h"
#include "platform/os/ProcessSpawn.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {
constexpr std::int32_t kTrigger = 0, kCommand = 1;

// These three helpers are free functions that take all they need as arguments; this one is also
// handed to the start limiter as a callback, which decides when it is called.
void TellSkipped(const std::filesystem::path& log, std::int64_t skipped) {
  platform::AppendToMessageLog(
      log, "OS Command skipped " + std::to_string(skipped) + " starts: more than " +
               std::to_string(ug_system_command::kMaxStartsPerSecond) + " a second, or " +
               std::to_string(ug_system_command::kMaxRunning) + " of its commands still running");
}

void TellRefusedRises(const std::filesystem::path& log, std::int64_t rises) {
  platform::AppendToMessageLog(log, "OS Command ran nothing for " + std::to_string(rises) +
                                        " rises: its command is not the project's own");
}

void TellIgnoredTexts(const std::filesystem::path& log, std::int64_t texts) {
  platform::AppendToMessageLog(
      log, "OS Command ignored " + std::to_string(texts) +
               " new \"Command\" texts: only the text stored in the project runs");
}
}  // namespace

QUILLON_REGISTER_MODULE(ug_system_command, u"OS Command", 510, 324, ModuleFlag::onStructure);

ug_system_command::ug_system_command() = default;

ug_system_command::~ug_system_command() {
  // Close unregisters the module, so this runs it only when it has not been called since the last
  // Open.
  if (platform::PollingWorker::Instance().IsRegistered(this)) Close();
}

void ug_system_command::ListInterface(PinList& pins) {
  pins.AudioIn(u"Trigger in", &in_)
      .Default(u"0")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Whenever this input exceeds 3.33 Volts, the DOS command is executed.");
  pins.TextIn(u"Command", &command_).Notes(u"The DOS command to execute.");
}

std::int32_t ug_system_command::Open() {
  // The data folder is the plug-in's folder plus the library's name: its parent is that folder.
  std::filesystem::path dataFolder =
      platform::NativePath(AudioMaster()->Shell()->GetPluginDataFolder());
  // A path ending in a separator has no file name, and its parent is just the path without the
  // separator. For /a/b/ this step gives /a/b, so that the next one gives /a as intended.
  if (!dataFolder.has_filename()) dataFolder = dataFolder.parent_path();
  pluginFolder_ = dataFolder.parent_path();
  logFile_ = dataFolder / "messages.log";
  pending_.store(0, std::memory_order_relaxed);
  refused_.store(0, std::memory_order_relaxed);
  newTexts_.store(0, std::memory_order_relaxed);
  refusedRises_ = {};
  ignoredTexts_ = {};
  starts_ = &AudioMaster()->Shell()->ProcessStarts();
  TakeProjectCommand();
  // From here on the worker may call Poll, which reads the command, the folder, the log path and
  // starts_, so all of them must be set before this.
  platform::PollingWorker::Instance().Add(this);
  return ug_generic_1_1::Open();
}

// An input without a real wire is fed by the structure's default setter, whose plug holds the
// text stored in the project.
void ug_system_command::TakeProjectCommand() {
  const UPlug* plug = Plug(kCommand);
  fromProject_ = !plug->HasRealConnection();
  // The pin's own text stands in when the plug has no connection at all.
  projectCommand_ = command_;
  if (!fromProject_) {
    projectCommand_.clear();
    Log("OS Command will run nothing: its \"Command\" comes through a wire, and only the "
        "text stored in the project may name a command");
    return;
  }
  if (plug->connections.empty()) return;
  const UPlug* source = plug->connections.front()->from;
  // The cast below is only valid for a text plug, hence the check of the datatype.
  if (source->datatype == kDtText && source->valueHolder)
    projectCommand_ = *static_cast<const std::u16string*>(source->valueHolder);
}

void ug_system_command::Close() {
  // Unregistered first, so that the round below is called from here and no longer by the worker.
  platform::PollingWorker::Instance().Remove(this);
  Poll();  // starts that were handed over just before the engine stopped
  // Totals held back until now would be lost with the module, so they are told here.
  if (const std::int64_t rises = refusedRises_.TakeRest()) TellRefusedRises(logFile_, rises);
  if (const std::int64_t texts = ignoredTexts_.TakeRest()) TellIgnoredTexts(logFile_, texts);
  platform::ReapChildrenInBackground();
  ug_base::Close();
}

void ug_system_command::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  if (plug->index == kCommand) {
    // A text equal to the stored one is not counted, so the project's own value arriving at the
    // pin raises no notice. New texts are never taken over into projectCommand_.
    if (!fromProject_ || command_ != projectCommand_) {
      newTexts_.fetch_add(1, std::memory_order_relaxed);
      platform::PollingWorker::Instance().WakeIfAsleep();
    }
    return;
  }
  Wake();
  inputState_ = state;
  // A streaming input is searched sample by sample in ProcessBlock; a static one can be judged at
  // once from its single value.
  if (state == kStateStreaming) {
    SetProcessFunction(&ug_generic_1_1::CallProcessBlock);
    ResetStaticCountdown();
  } else {
    CheckTrigger();
  }
}

void ug_system_command::CheckTrigger() {
  // SchmittLevel gives the level that follows from the old level and the value, so a value between
  // the thresholds changes nothing. Only the change to high runs the command; the input has to
  // fall low before it can trigger again.
  if (SchmittLevel(triggerHigh_, Plug(kTrigger)->GetValue()) == triggerHigh_) return;
  triggerHigh_ = !triggerHigh_;
  if (triggerHigh_) RunCommand();
  SetProcessFunction(&ug_generic_1_1::CallProcessBlock);
  ResetStaticCountdown();
}

void ug_system_command::ProcessBlock(std::int32_t offset, std::int32_t count) {
  const float* in = in_ + offset;
  const std::int64_t start = Clock();
  for (std::int32_t i = 0; i < count; ++i) {
    // Samples on the level's side of its threshold (a NaN too) change nothing.
    if (SchmittLevel(triggerHigh_, in[i]) == triggerHigh_) continue;
    // CheckTrigger reads the pin through GetValue and not from in[i], so the clock is moved to
    // this sample first and put back after the loop.
    SetClock(start + i);
    CheckTrigger();
  }
  SetClock(start);
  // Once the input is static, processing goes on until the countdown ends and then sleeps;
  // OnPlugStateChange wakes the module again.
  if (inputState_ != kStateStreaming && CountDownStatic(count))
    SetProcessFunction(&ug_base::SleepProcess);
}

// Starting a process can take long, so the rise is only counted here. Without a stored command it
// goes to the refused count, which leads to a log line and no start.
void ug_system_command::RunCommand() {
  (fromProject_ ? pending_ : refused_).fetch_add(1, std::memory_order_relaxed);
  platform::PollingWorker::Instance().WakeIfAsleep();
}

bool ug_system_command::Poll() {
  const std::string command = platform::Utf16ToUtf8(projectCommand_);
  const std::vector<std::string> arguments = platform::SplitCommandLine(command);
  // The rises waiting are weighed at one moment, however long their starts then take.
  const platform::StartRateLimit::Clock::time_point now = platform::StartRateLimit::Clock::now();
  platform::ReapChildren();  // the ended ones no longer count against the instance's bound
  // Asked before the exchanges below set the counts to zero; afterwards this round would look
  // idle.
  if (HandedOver()) recentWork_.Found();
  std::int32_t skipped = 0;
  // All waiting rises are taken at once, and those arriving during the loop wait for the next
  // round. Each gets its own attempt: of three rises with room for two starts, two run and skipped
  // becomes 1.
  for (std::int32_t n = pending_.exchange(0); n > 0; --n) {
    const std::optional<platform::SpawnResult> started =
        starts_->Start(arguments, pluginFolder_, now);
    // An empty optional means that the limit refused the start; a result that tests false means
    // that the start was tried and failed.
    if (!started) {
      ++skipped;
    } else if (*started) {
      Log("OS Command started \"" + command + "\" in " + pluginFolder_.string() + " (process " +
          std::to_string(started->pid) + ")");
    } else {
      Log("OS Command could not start \"" + command + "\": " + started->error);
    }
  }
  // Told for the whole instance at most once a second, however many modules skip.
  starts_->Refused(skipped, now, &TellSkipped, logFile_);
  if (const std::int64_t rises = refusedRises_.Add(refused_.exchange(0), now))
    TellRefusedRises(logFile_, rises);
  if (const std::int64_t texts = ignoredTexts_.Add(newTexts_.exchange(0), now))
    TellIgnoredTexts(logFile_, texts);
  return true;
}

std::chrono::milliseconds ug_system_command::NextPoll(std::chrono::milliseconds interval) {
  // Work still waiting keeps the normal interval; otherwise the time since the last find decides.
  return HandedOver() ? interval : recentWork_.NextPoll(interval);
}

bool ug_system_command::HandedOver() const {
  return pending_.load(std::memory_order_relaxed) != 0 ||
         refused_.load(std::memory_order_relaxed) != 0 ||
         newTexts_.load(std::memory_order_relaxed) != 0;
}

void ug_system_command::Log(const std::string& line) {
  platform::AppendToMessageLog(logFile_, line);
}

}  // namespace quillon
