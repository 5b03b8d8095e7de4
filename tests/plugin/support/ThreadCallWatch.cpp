/*
 * Puts its own definitions in front of a set of C library functions, so that a test can count one
 * thread's calls and hold back the file reads of others. The classes in the first half only reset
 * counters and flip flags; the definitions at the end look at those flags on each call and then
 * pass it on, except for a worker read that is to yield nothing. The watched thread's counts are
 * plain integers kept apart by thread-local flags, while what other threads add goes into atomics.
 * In a sanitizer build the second half is left out.
 */
#include "tests/plugin/support/ThreadCallWatch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "tests/support/SanitizerBuild.h"

namespace quillon::test {
namespace {
namespace thread_call_watch {

// Written only by the watched thread, read by it once counting is over.
ThreadCalls gCounted;
// Gates the tallies of the other threads; the watched thread's own counts depend on tCounting
// instead.
std::atomic<bool> gWatching{false};
std::atomic<std::int64_t> gOthersRead{0};
std::atomic<std::int64_t> gOthersWritten{0};
std::atomic<std::int64_t> gWorkerLocks{0};
std::atomic<bool> gDiskStalled{false};
// The worker's reads go through, return 0 at once, or wait first until the stall ends or a
// deadline passes.
enum WorkerReads { kReads, kReadsNothing, kReadsHeld };
std::atomic<std::int32_t> gWorkerReads{kReads};
std::atomic<bool> gWorkerHolding{false};
// Thread-local flags let even malloc decide whether to count without taking a lock.
thread_local bool tWatchedThread = false;
thread_local bool tCounting = false;

}  // namespace thread_call_watch
}  // namespace

bool ThreadCallWatch::Available() { return !kSanitizerBuild; }

// Must run on the thread to be watched, as it marks the calling thread. The counters are cleared
// before gWatching goes on, so other threads' tallies start from zero.
ThreadCallWatch::ThreadCallWatch() {
  thread_call_watch::gCounted = {};
  thread_call_watch::gOthersRead = 0;
  thread_call_watch::gOthersWritten = 0;
  thread_call_watch::gWorkerLocks = 0;
  thread_call_watch::tWatchedThread = true;
  thread_call_watch::gWatching = true;
}

// Must run on the same thread as the constructor, since it clears that thread's own mark.
ThreadCallWatch::~ThreadCallWatch() {
  thread_call_watch::gWatching = false;
  thread_call_watch::tWatchedThread = false;
}

// The destructor sets the flag to false and not to its earlier value, so one Counting must not be
// nested in another.
ThreadCallWatch::Counting::Counting() { thread_call_watch::tCounting = true; }
ThreadCallWatch::Counting::~Counting() { thread_call_watch::tCounting = false; }

// Keeps the earlier state, so pauses can nest: an inner one restores false, and the outer one then
// restores true.
ThreadCallWatch::Pause::Pause() : was_(thread_call_watch::tCounting) {
  thread_call_watch::tCounting = false;
}
ThreadCallWatch::Pause::~Pause() { thread_call_watch::tCounting = was_; }

ThreadCallWatch::StalledDisk::StalledDisk() { thread_call_watch::gDiskStalled = true; }
// The flag is cleared before the notify, because a woken reader tests it again. Several threads
// may be waiting, hence notify_all.
ThreadCallWatch::StalledDisk::~StalledDisk() {
  thread_call_watch::gDiskStalled = false;
  thread_call_watch::gDiskStalled.notify_all();
}
ThreadCallWatch::WorkerReadStall::WorkerReadStall() {
  thread_call_watch::gWorkerReads = thread_call_watch::kReadsNothing;
}
// No notify is needed here: a held read polls the mode.
ThreadCallWatch::WorkerReadStall::~WorkerReadStall() {
  thread_call_watch::gWorkerReads = thread_call_watch::kReads;
}
void ThreadCallWatch::WorkerReadStall::Hold() {
  thread_call_watch::gWorkerReads = thread_call_watch::kReadsHeld;
}
bool ThreadCallWatch::WorkerReadStall::Holding() const {
  return thread_call_watch::gWorkerHolding.load();
}

ThreadCalls ThreadCallWatch::Counted() const { return thread_call_watch::gCounted; }
std::int64_t ThreadCallWatch::OthersReadBytes() const {
  return thread_call_watch::gOthersRead.load();
}
std::int64_t ThreadCallWatch::OthersWrittenBytes() const {
  return thread_call_watch::gOthersWritten.load();
}
std::int64_t ThreadCallWatch::WorkerLocks() const {
  // Pairs with the release in CountWorkerLock: a caller that sees the count grow also sees what
  // the worker wrote before that lock.
  return thread_call_watch::gWorkerLocks.load(std::memory_order_acquire);
}

}  // namespace quillon::test

#if !QUILLON_SANITIZER_BUILD
// The C library's own entries, which these definitions pass each call on to.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
FILE* _IO_fopen(const char* path, const char* mode);
size_t _IO_fread(void* data, size_t size, size_t count, FILE* file);
size_t _IO_fwrite(const void* data, size_t size, size_t count, FILE* file);
int __open64(const char* path, int flags, ...);
ssize_t __read(int fd, void* data, size_t count);
ssize_t __pread64(int fd, void* data, size_t count, off_t offset);
ssize_t __write(int fd, const void* data, size_t count);
}

namespace quillon::test {
namespace {
namespace thread_call_watch {

// The member pointer picks the counter, so Count(&ThreadCalls::opens) adds one to gCounted.opens,
// and only if the calling thread is counting.
void Count(std::int64_t ThreadCalls::*field) {
  if (tCounting) ++(gCounted.*field);
}

// Calls are counted for the watched thread, bytes for the others. A read of 4096 bytes adds one to
// reads on the watched thread while it counts, but 4096 to gOthersRead on another thread. A failed
// call (-1) or an end of file (0) adds no bytes.
void CountBytes(std::int64_t ThreadCalls::*field, long long bytes) {
  Count(field);
  if (bytes <= 0 || tWatchedThread || !gWatching.load(std::memory_order_relaxed)) return;
  (field == &ThreadCalls::reads ? gOthersRead : gOthersWritten)
      .fetch_add(bytes, std::memory_order_relaxed);
}

// Another thread's read waits here while the disk is stalled.
void WaitForTheDisk() {
  // The watched thread is let through, so a stall never blocks it here. The loop tests the flag
  // again after each wake, in case a new stall has begun.
  if (tWatchedThread) return;
  while (gDiskStalled.load()) gDiskStalled.wait(true);
}

// The thread's name is read on each call that asks (a thread is named after it starts).
bool OnWorker() {
  // Linux limits a thread name to 16 bytes with its terminator; the name compared here has 14
  // characters and fits.
  char name[16] = {};
  return pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
         std::string_view(name) == "quillon worker";
}

// The cheap tests come first, so the thread's name is asked for only while a watch is on.
void CountWorkerLock() {
  if (tWatchedThread || !gWatching.load(std::memory_order_relaxed)) return;
  if (OnWorker()) gWorkerLocks.fetch_add(1, std::memory_order_release);
}

// True when the calling thread is to read nothing (a stalled worker).
bool ReadsNothing() {
  // The mode is tested before the name, so reads cost little extra when no stall is set.
  if (gWorkerReads.load() == kReads || !OnWorker()) return false;
  if (gWorkerReads.load() == kReadsHeld) {
    gWorkerHolding = true;
    // The deadline keeps a test that never ends its stall from hanging the worker for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gWorkerReads.load() == kReadsHeld && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    gWorkerHolding = false;
  }
  // The mode is read again after the wait. If the stall has ended, the read goes ahead for real;
  // if the 30 seconds ran out first, it still returns nothing.
  return gWorkerReads.load() != kReads;
}

// The C library's `name`, looked up at the first call (dlsym takes no pthread mutex and makes no
// call of these names).
template <typename Function>
Function Real(std::atomic<Function>& cached, const char* name) {
  // Two threads may both find null here and look the name up twice; they store the same address,
  // so no lock is needed.
  Function real = cached.load(std::memory_order_acquire);
  if (!real) {
    // RTLD_NEXT searches past this executable; a plain lookup could find the definition below,
    // which would then call itself.
    real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    cached.store(real, std::memory_order_release);
  }
  return real;
}

using MutexLock = int (*)(pthread_mutex_t*);
// These pointers are constant-initialised to null, so a call made before the static constructors
// have run finds them ready.
std::atomic<MutexLock> gRealMutexLock{nullptr};
using SystemCall = long (*)(long, long, long, long, long, long, long);
std::atomic<SystemCall> gRealSystemCall{nullptr};
using Yield = int (*)();
std::atomic<Yield> gRealYield{nullptr};
using Sleep = int (*)(const timespec*, timespec*);
std::atomic<Sleep> gRealSleep{nullptr};

// The mode argument exists only when a file may be created, and reading it otherwise is undefined.
// O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared: O_DIRECTORY alone must
// not count as a match.
int OpenMode(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

}  // namespace thread_call_watch
}  // namespace
}  // namespace quillon::test

namespace quillon_watch = quillon::test::thread_call_watch;
using ThreadCallCounts = quillon::test::ThreadCalls;

extern "C" {
// Nothing on this path may allocate, or malloc would call itself without end. The memory comes
// from the C library's own allocator, so free needs no definition here.
void* malloc(size_t size) noexcept {
  quillon_watch::Count(&ThreadCallCounts::allocations);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  quillon_watch::Count(&ThreadCallCounts::allocations);
  return __libc_calloc(count, size);
}
// Counts one for every call, whether the block grows, shrinks or stays where it is.
void* realloc(void* p, size_t size) noexcept {
  quillon_watch::Count(&ThreadCallCounts::allocations);
  return __libc_realloc(p, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
  quillon_watch::Count(&ThreadCallCounts::allocations);
  return __libc_memalign(alignment, size);
}
FILE* fopen(const char* path, const char* mode) {
  quillon_watch::Count(&ThreadCallCounts::opens);
  return _IO_fopen(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  quillon_watch::Count(&ThreadCallCounts::opens);
  return _IO_fopen(path, mode);
}
// Passes on a mode of 0 when the flags call for none.
int open(const char* path, int flags, ...) {
  quillon_watch::Count(&ThreadCallCounts::opens);
  va_list args;
  va_start(args, flags);
  const int mode = quillon_watch::OpenMode(flags, args);
  va_end(args);
  return __open64(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  quillon_watch::Count(&ThreadCallCounts::opens);
  va_list args;
  va_start(args, flags);
  const int mode = quillon_watch::OpenMode(flags, args);
  va_end(args);
  return __open64(path, flags, mode);
}
// Held by a stalled disk but not by a WorkerReadStall, which acts on read and pread only. The
// result is in items, so 3 items of 4 bytes count as 12 bytes.
size_t fread(void* data, size_t size, size_t count, FILE* file) {
  quillon_watch::WaitForTheDisk();
  const size_t n = _IO_fread(data, size, count, file);
  quillon_watch::CountBytes(&ThreadCallCounts::reads, static_cast<long long>(n * size));
  return n;
}
ssize_t read(int fd, void* data, size_t count) {
  quillon_watch::WaitForTheDisk();
  // Returning 0 looks like the end of the file to the caller; the descriptor is not touched and no
  // bytes are counted.
  if (quillon_watch::ReadsNothing()) return 0;
  const ssize_t n = __read(fd, data, count);
  quillon_watch::CountBytes(&ThreadCallCounts::reads, n);
  return n;
}
ssize_t pread(int fd, void* data, size_t count, off_t offset) {
  quillon_watch::WaitForTheDisk();
  if (quillon_watch::ReadsNothing()) return 0;
  const ssize_t n = __pread64(fd, data, count, offset);
  quillon_watch::CountBytes(&ThreadCallCounts::reads, n);
  return n;
}
// Goes through pread, so the stalls apply and the call is counted once.
ssize_t pread64(int fd, void* data, size_t count, off_t offset) {
  return pread(fd, data, count, offset);
}
// Writes are counted but never held back: a stalled disk delays reads only.
size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
  const size_t n = _IO_fwrite(data, size, count, file);
  quillon_watch::CountBytes(&ThreadCallCounts::writes, static_cast<long long>(n * size));
  return n;
}
ssize_t write(int fd, const void* data, size_t count) {
  const ssize_t n = __write(fd, data, count);
  quillon_watch::CountBytes(&ThreadCallCounts::writes, n);
  return n;
}
// Counts on entry, before the mutex is held, so a lock still waiting for its owner is already
// included. Only one tally applies: locks for the watched thread, gWorkerLocks for the worker.
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
  quillon_watch::Count(&ThreadCallCounts::locks);
  quillon_watch::CountWorkerLock();
  return quillon_watch::Real(quillon_watch::gRealMutexLock, "pthread_mutex_lock")(mutex);
}
// The kernel takes at most six arguments; those the caller did not pass are read and ignored.
long syscall(long number, ...) noexcept {
  quillon_watch::Count(&ThreadCallCounts::systemCalls);
  va_list list;
  va_start(list, number);
  long a[6];
  for (long& argument : a) argument = va_arg(list, long);
  va_end(list);
  return quillon_watch::Real(quillon_watch::gRealSystemCall, "syscall")(number, a[0], a[1], a[2],
                                                                        a[3], a[4], a[5]);
}
// Yields and sleeps share the systemCalls counter with syscall, so a watched thread that spins or
// naps shows up there as well.
int sched_yield() noexcept {
  quillon_watch::Count(&ThreadCallCounts::systemCalls);
  return quillon_watch::Real(quillon_watch::gRealYield, "sched_yield")();
}
int nanosleep(const timespec* duration, timespec* left) {
  quillon_watch::Count(&ThreadCallCounts::systemCalls);
  return quillon_watch::Real(quillon_watch::gRealSleep, "nanosleep")(duration, left);
}
}
#endif
