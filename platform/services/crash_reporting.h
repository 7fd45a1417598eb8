// Crash capture: what the crash-reporting service offers the game. One
// implementation per platform (posix_crash_reporting.h), and one that
// captures nothing (null_crash_reporting.h).
#pragma once

#include <string>

namespace tessoro::platform {

class CrashReporting {
 public:
  virtual ~CrashReporting() = default;
  virtual void SetDebugMode(bool on) = 0;
  virtual void Initialize(const std::string& appId) = 0;
  virtual void EnableUncaughtExceptionHandler() = 0;
};

// What a terminate handler reports: the uncaught exception's message, or
// that there was none.
std::string DescribeTerminate();

}  // namespace tessoro::platform
