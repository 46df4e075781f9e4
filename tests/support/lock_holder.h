#pragma once
// Runs record_lock_holder, a board's node that holds one record of a user file locked, and
// waits until it holds the lock.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

/// The path of the record_lock_holder program built for this system.
std::string LockHolderPath();

class LockHolder {
 public:
  /// Starts `command` (the holder and its arguments, perhaps behind a launcher such as wine)
  /// with `env` added to the environment, and waits until it says it holds the lock.
  LockHolder(const std::vector<std::string>& command,
             const std::vector<std::pair<std::string, std::string>>& env = {});
  /// Ends the holder if it still runs.
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  /// True once the holder holds its lock.
  bool locked() const { return locked_; }
  /// True while the holder runs.
  bool Running();
  /// Waits for the holder to end; its exit status, or -1.
  int Wait();

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
  int status_ = -1;
};

}  // namespace testing_support
