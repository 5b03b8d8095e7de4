#include "modules/control/ug_system_command.h"

#include <algorithm>
#include <vector>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "modules/control/LogicLevels.h"
#include "platform/files/Files.h"
#include "platform/files/MessageLog.h"
#include "platform/os/ProcessSpawn.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {
constexpr std::int32_t kTrigger = 0, kCommand = 1;
}  // namespace

QUILLON_REGISTER_MODULE(ug_system_command, u"OS Command", 510, 324, ModuleFlag::onStructure);

ug_system_command::ug_system_command() = default;

ug_system_command::~ug_system_command() {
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
  if (!dataFolder.has_filename()) dataFolder = dataFolder.parent_path();
  pluginFolder_ = dataFolder.parent_path();
  logFile_ = dataFolder / "messages.log";
  ring_.Reset();
  dropped_.store(0, std::memory_order_relaxed);
  platform::PollingWorker::Instance().Add(this);
  return ug_generic_1_1::Open();
}

void ug_system_command::Close() {
  platform::PollingWorker::Instance().Remove(this);
  Poll();  // starts that were handed over just before the engine stopped
  platform::ReapChildrenInBackground();
  ug_base::Close();
}

void ug_system_command::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  // A new "Command" text only waits for the next rise.
  if (plug->index == kCommand) return;
  Wake();
  inputState_ = state;
  if (state == kStateStreaming) {
    SetProcessFunction(&ug_generic_1_1::CallProcessBlock);
    ResetStaticCountdown();
  } else {
    CheckTrigger();
  }
}

void ug_system_command::CheckTrigger() {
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
    SetClock(start + i);
    CheckTrigger();
  }
  SetClock(start);
  if (inputState_ != kStateStreaming && CountDownStatic(count))
    SetProcessFunction(&ug_base::SleepProcess);
}

void ug_system_command::RunCommand() {
  const auto length = static_cast<std::int32_t>(command_.size());
  const std::int32_t bytes = static_cast<std::int32_t>(sizeof length) + length * 2;
  if (ring_.FreeSpace() < bytes) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  ring_.Write(sizeof length, &length);
  ring_.Write(length * 2, command_.data());
  ring_.Publish();
}

bool ug_system_command::Poll() {
  while (ring_.ReadAvailable() > 0) {
    std::int32_t length = 0;
    ring_.Read(sizeof length, &length);
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    ring_.Read(length * 2, text.data());
    const std::string command = platform::Utf16ToUtf8(text);
    const platform::SpawnResult started =
        platform::SpawnProcess(platform::SplitCommandLine(command), pluginFolder_);
    if (started)
      Log("OS Command started \"" + command + "\" in " + pluginFolder_.string() + " (process " +
          std::to_string(started.pid) + ")");
    else
      Log("OS Command could not start \"" + command + "\": " + started.error);
  }
  if (const std::int32_t lost = dropped_.exchange(0))
    Log("OS Command skipped " + std::to_string(lost) +
        " starts: they came faster than processes could start");
  platform::ReapChildren();
  return true;
}

void ug_system_command::Log(const std::string& line) {
  platform::AppendToMessageLog(logFile_, line);
}

}  // namespace quillon
