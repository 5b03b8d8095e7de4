#pragma once
// Watches what one thread asks of the C library while a test lets it: the test executable defines
// malloc, calloc, realloc, aligned_alloc, fopen, open, fread, read, pread, fwrite, write,
// pthread_mutex_lock, syscall (the way the C++ run-time's atomic waits and notifies and its
// semaphores reach the kernel's futex), sched_yield and nanosleep itself, counts each call made on the watched thread while counting is on, and
// passes it on to the C library's own. Since the executable's definitions come first, calls from
// quillon.so and from the C++ run-time are counted too; file reads and writes made inside the C
// library (fread's own read) count once, by the call that asked for them. The bytes other threads
// read and write meanwhile are counted too (the worker that does a module's file work).
//
// Sanitizer builds keep their own definitions of these names: there nothing is counted and
// Available() is false. One watch at a time.

#include <cstdint>

namespace quillon::test {

struct ThreadCalls {
  std::int64_t allocations = 0;
  std::int64_t opens = 0;
  std::int64_t reads = 0;
  std::int64_t writes = 0;
  std::int64_t locks = 0;
  std::int64_t systemCalls = 0;  // syscall, sched_yield, nanosleep
};

class ThreadCallWatch {
 public:
  static bool Available();

  // The calling thread is the watched one; nothing is counted on it until a Counting lives.
  ThreadCallWatch();
  ~ThreadCallWatch();
  ThreadCallWatch(const ThreadCallWatch&) = delete;
  ThreadCallWatch& operator=(const ThreadCallWatch&) = delete;

  // Counts the watched thread's calls while it lives (on the watched thread).
  class Counting {
   public:
    Counting();
    ~Counting();
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
  };
  // Stops counting while it lives (inside a Counting, for work that is not the watched code's).
  class Pause {
   public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    bool was_;
  };

  // While it lives, a file read that another thread starts (the worker's) waits before it begins,
  // as on a disk that has fallen behind; the reads go on once it goes. Reads under way finish.
  class StalledDisk {
   public:
    StalledDisk();
    ~StalledDisk();
    StalledDisk(const StalledDisk&) = delete;
    StalledDisk& operator=(const StalledDisk&) = delete;
  };

  // While it lives, the engine's polling worker (the thread named "quillon worker") gets nothing
  // from the files it reads: each read ends at once, having read nothing; once Hold() is called,
  // its next read waits (up to a deadline) until the stall ends, keeping the worker from all its
  // other work. Hold only while nothing else waits for the worker (not in a plug-in's start), and
  // end the stall before anything does (a plug-in's close).
  class WorkerReadStall {
   public:
    WorkerReadStall();
    ~WorkerReadStall();
    WorkerReadStall(const WorkerReadStall&) = delete;
    WorkerReadStall& operator=(const WorkerReadStall&) = delete;
    void Hold();
    // The worker waits in a held read.
    bool Holding() const;
  };

  ThreadCalls Counted() const;
  // Bytes read and written by other threads since the watch began.
  std::int64_t OthersReadBytes() const;
  std::int64_t OthersWrittenBytes() const;
  // Mutexes the engine's polling worker (the thread named "quillon worker") has taken since the
  // watch began. It takes none between reading a file and handing the bytes over, and takes its
  // own at the start of every pass, so a count that grew after a read shows the read handed over.
  std::int64_t WorkerLocks() const;
};

}  // namespace quillon::test
