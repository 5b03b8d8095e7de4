#pragma once
// A system call this process may no longer make, as a container's seccomp filter refuses calls
// it does not know: the call fails with an error and does nothing. For good, in this process and
// every process it starts: call it in a forked child. Test thread only.

namespace quillon::test {

// Every later call of system call `number` (__NR_...) fails with `error` (an errno). False when
// the filter could not be installed.
bool RefuseSystemCall(long number, int error);

}  // namespace quillon::test
