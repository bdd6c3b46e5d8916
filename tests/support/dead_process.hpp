// The id of a process that has ended, as a kill leaves behind in the names of its files.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tav::testing {

// Forks a child that ends at once and reaps it; its id is free until the system hands
// it out again, which takes a full round of the process ids.
inline pid_t EndedProcessId() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return pid;
}

}  // namespace tav::testing
