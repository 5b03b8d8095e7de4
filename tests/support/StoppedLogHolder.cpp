/*
 * Forks a child that locks the log and stops itself; the parent waits for that stop, so the lock
 * is already held when construction succeeds.
 */
#include "tests/support/StoppedLogHolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::test {

StoppedLogHolder::StoppedLogHolder(const std::filesystem::path& log) {
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only calls a child of a threaded process may make.
    const int fd = ::open(log.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Zero start and length cover the whole file, and this kind of lock needs l_pid to be 0.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &whole) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
      ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  holding_ = pid_ > 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
}

StoppedLogHolder::~StoppedLogHolder() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void StoppedLogHolder::LetGo() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::waitpid(pid_, nullptr, 0);
  // The child is reaped, so the destructor must not signal its old pid.
  pid_ = -1;
  holding_ = false;
}

}  // namespace quillon::test
