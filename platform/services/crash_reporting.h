// Crash capture: what the crash-reporting service offers the game. One
// implementation per platform (posix_crash_reporting.h), and one that
// captures nothing (null_crash_reporting.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tessoro::platform {

class Files;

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

// The reports earlier runs left in folder ("crash-*.txt"), each logged once
// and renamed to a free "<stem>.seen" name so the next start does not log it
// again (a report that cannot be renamed is logged with why).
// Then the oldest seen reports go beyond the newest kKeptCrashReports.
std::vector<std::filesystem::path> MarkWaitingReports(Files& files, const std::filesystem::path& folder);

// Enough to tell a fault that repeats; little beside the browser's storage.
inline constexpr std::size_t kKeptCrashReports = 8;
void ForgetOldReports(Files& files, const std::filesystem::path& folder);

}  // namespace tessoro::platform
