#pragma once
// Starting a program that never becomes the caller's child. An intermediate process starts it
// and ends at once, so the program belongs to the system's init (or to a host that made itself a
// subreaper) from its first moment, which collects it when it ends: a program started here never
// stays a zombie of the host, whether or not our library is still loaded when it ends. The
// caller watches it through a pidfd, readable once it has ended.
// The program works in a given folder (set in it alone), inherits the environment, gets
// /dev/null as standard input and output and no other descriptor of ours, starts with no signal
// blocked or ignored, and leads a session and a process group of its own (both its pid), in
// which the processes it starts stay unless they leave it; it has no controlling terminal, so it
// never shares the host's (opening /dev/tty fails). Any thread but the audio thread; it waits for the start.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::platform {

struct DetachedProcess {
  pid_t pid = -1;
  int pidfd = -1;  // the caller's to close; -1 when nothing runs
  int error = 0;   // the errno of a start that failed
};

// Starts `program` (a path) with `arguments` (the first is the program's name), working in
// `folder`.
DetachedProcess SpawnDetached(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder);

}  // namespace quillon::platform
