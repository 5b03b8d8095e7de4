/*
 * Starts a program by its path with posix_spawn and waits for it, with its output left alone or
 * collected through a pipe. A failed start or an end by signal leaves the status at -1.
 * RunCollecting drains the pipe before it waits, and that order matters.
 */
#include "tests/support/ChildProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace quillon::test {
namespace {

// The pointers lead into the strings of texts, which must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

int Wait(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunWithEmptyEnvironment(std::vector<std::string> argv) {
  std::vector<char*> args = Pointers(argv);
  char* const noEnvironment[] = {nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), noEnvironment) != 0) return -1;
  return Wait(child);
}

ProgramRun RunCollecting(std::vector<std::string> argv,
                         const std::vector<std::string>* environment) {
  ProgramRun run;
  int pipeEnds[2];
  // Close-on-exec keeps both pipe ends out of the started program; the copies that dup2 makes as
  // its standard output and error do not carry the flag and stay open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  std::vector<char*> args = Pointers(argv);
  std::vector<std::string> given = environment ? *environment : std::vector<std::string>{};
  std::vector<char*> variables = Pointers(given);
  pid_t child = 0;
  // No environment given means this process's own; a given but empty list means none at all.
  const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(),
                                  environment ? variables.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, read would never report the end of the output.
  close(pipeEnds[1]);
  if (spawned == 0) {
    char buffer[4096];
    // Reading comes before waiting because a program that fills the pipe blocks until someone
    // reads, and would never exit. An interrupted read is tried again.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
      if (n > 0)
        run.output.append(buffer, static_cast<std::size_t>(n));
      else if (errno != EINTR)
        break;
    run.status = Wait(child);
  }
  close(pipeEnds[0]);
  return run;
}

}  // namespace quillon::test
