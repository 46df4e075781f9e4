/*
 * Starts the holder as a child with its standard output in a pipe and reads until the word
 * "locked" comes, so that a test goes on only once the lock is held. The child's number is dropped
 * as soon as it has been waited for, so that no later signal can reach another process given the
 * same number.
 */
#include "support/lock_holder.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testing_support {

std::string LockHolderPath() {
  return TALQUIL_LOCK_HOLDER_PATH;
}

LockHolder::LockHolder(const std::vector<std::string>& command,
                       const std::vector<std::pair<std::string, std::string>>& env) {
  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With the parent's own write end closed, a holder that dies early gives end of file here
  // instead of using up the whole wait.
  close(out[1]);
  // wine takes its time to start.
  std::string said;
  // Only silent polls count, 300 of 100 ms each. The text is gathered, so "loc" and "ked" from two
  // reads still match.
  for (int waited = 0; waited < 30000 && said.find("locked") == std::string::npos;) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      waited += 100;
      continue;
    }
    char buffer[64];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  locked_ = said.find("locked") != std::string::npos;
}

LockHolder::~LockHolder() {
  if (Running()) kill(pid_, SIGKILL);
  Wait();
}

bool LockHolder::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t got = waitpid(pid_, &status, WNOHANG);
  if (got == 0) return true;
  if (got == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return false;
}

int LockHolder::Wait() {
  if (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  return status_;
}

}  // namespace testing_support
