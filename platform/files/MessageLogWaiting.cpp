#include "platform/files/MessageLogWaiting.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/files/MessageLogFile.h"

namespace quillon::platform {
namespace {

constexpr const char* kLogThreadName = "quillon log";

class WaitingLogLines {
 public:
  bool WriteOrKeep(const std::filesystem::path& path, std::string lines, std::int64_t limit) {
    const std::lock_guard lock(mutex_);
    Log& log = logs_[path];
    log.limit = limit;
    if (log.Waiting()) {
      log.Keep(std::move(lines));
      return WriteWaiting(path, log) != LogWrite::refused;
    }
    const LogWrite result = WriteMessageLogFile(path, lines, limit, !log.folderSeen);
    log.Saw(result);
    if (result == LogWrite::written || result == LogWrite::refused)
      return result == LogWrite::written;
    log.Keep(std::move(lines));
    StartThread();
    return true;
  }

  void NoteFolder(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_directory(path.parent_path(), error)) return;
    const std::lock_guard lock(mutex_);
    logs_[path].folderSeen = true;
  }

  WaitingLogLines() = default;
  WaitingLogLines(const WaitingLogLines&) = delete;
  WaitingLogLines& operator=(const WaitingLogLines&) = delete;
  ~WaitingLogLines() { Stop(); }

 private:
  // At unload (a host that ends, or lets the plug-in go): the thread ends, and the lines still
  // waiting go in once another process lets go of the log, within kMessageLogUnloadWait; those
  // the log cannot take are told on standard error.
  void Stop() {
    std::jthread thread;
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
      thread = std::move(thread_);
    }
    thread.request_stop();
    if (thread.joinable()) thread.join();
    const std::lock_guard lock(mutex_);
    const auto end = std::chrono::steady_clock::now() + kMessageLogUnloadWait;
    while (WriteAllWaiting().busy && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(kMessageLogFirstRetry);
    for (auto& [path, log] : logs_) {
      if (!log.Waiting()) continue;
      const auto lost = std::count(log.lines.begin(), log.lines.end(), '\n') + log.dropped;
      std::fprintf(stderr, "quillon %lld messages could not be written to %s\n",
                   static_cast<long long>(lost), path.c_str());
    }
  }

  struct Log {
    std::string lines;
    std::int64_t dropped = 0;  // lines past the bound since the log was last written
    std::int64_t limit = 0;
    bool folderSeen = false;

    bool Waiting() const { return !lines.empty() || dropped > 0; }
    // Past the bound, this line and every later one until the log is written: no gaps between
    // the lines kept.
    void Keep(std::string more) {
      if (dropped > 0 || lines.size() + more.size() > kMessageLogWaitingLimit)
        ++dropped;
      else
        lines += more;
    }
    // The folder was there when the file opened.
    void Saw(LogWrite result) {
      folderSeen = folderSeen || result == LogWrite::written || result == LogWrite::busy;
    }
  };

  // With the lock held.
  LogWrite WriteWaiting(const std::filesystem::path& path, Log& log) {
    std::string text = log.lines;
    if (log.dropped > 0)
      text += MessageLogEntry(std::to_string(log.dropped) +
                              " more messages were not kept while this log could not be "
                              "written: more than " +
                              std::to_string(kMessageLogWaitingLimit) + " bytes of them waited");
    const LogWrite result = WriteMessageLogFile(path, text, log.limit, !log.folderSeen);
    log.Saw(result);
    if (result == LogWrite::written || result == LogWrite::refused) {
      log.lines.clear();
      log.dropped = 0;
    }
    return result;
  }

  // With the lock held.
  void StartThread() {
    if (running_ || stopped_) return;
    // One that ended by itself let go of the lock before it ended: this join is immediate.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }

  struct Round {
    bool wrote = false;
    bool busy = false;  // lines still wait for another process's lock
    bool waiting = false;
  };
  // With the lock held: one try for every log with lines waiting.
  Round WriteAllWaiting() {
    Round round;
    for (auto& [path, log] : logs_) {
      if (!log.Waiting()) continue;
      const LogWrite result = WriteWaiting(path, log);
      round.wrote = result == LogWrite::written || round.wrote;
      round.busy = result == LogWrite::busy || round.busy;
      round.waiting = log.Waiting() || round.waiting;
    }
    return round;
  }

  void Run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), kLogThreadName);
    std::unique_lock lock(mutex_);
    std::chrono::milliseconds wait = kMessageLogFirstRetry;
    while (!retry_.wait_for(lock, stop, wait, [] { return false; }) && !stop.stop_requested()) {
      const Round round = WriteAllWaiting();
      if (!round.waiting) break;
      wait = round.wrote ? kMessageLogFirstRetry : std::min(wait * 2, kMessageLogLongestRetry);
    }
    running_ = false;
  }

  std::mutex mutex_;
  std::condition_variable_any retry_;  // only a stop wakes it early
  std::map<std::filesystem::path, Log> logs_;
  std::jthread thread_;
  bool running_ = false;
  bool stopped_ = false;
};

// Destroyed when the library unloads: after the host let every instance go, with the threads
// that say messages.
WaitingLogLines& TheWaitingLogLines() {
  static WaitingLogLines lines;
  return lines;
}

}  // namespace

bool WriteOrKeepMessageLogLines(const std::filesystem::path& path, std::string lines,
                                std::int64_t limit) {
  return TheWaitingLogLines().WriteOrKeep(path, std::move(lines), limit);
}

void NoteMessageLogFolder(const std::filesystem::path& path) {
  TheWaitingLogLines().NoteFolder(path);
}

}  // namespace quillon::platform
