// The crash-reporting service's local stand-in on POSIX: writes a report
// for an uncaught exception or a fatal signal (what happened, the
// application ID and version, the time, a stack trace from execinfo) into
// the player's data folder before the program dies; the next launch logs
// each report it finds. It does not: send reports anywhere, symbolise the
// stack beyond what backtrace_symbols_fd prints, or catch a crash on a
// thread whose stack is gone (no alternate signal stack).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/crash_reporting.h"

namespace tessoro::platform {

class Files;

class PosixCrashReporting : public CrashReporting {
 public:
  // The reports earlier runs left are found and renamed through files; the
  // handler itself writes to the disk.
  PosixCrashReporting(Files& files, std::filesystem::path folder, std::string version);
  void SetDebugMode(bool on) override { debug_ = on; }
  // Also logs the reports earlier runs left, once each.
  void Initialize(const std::string& appId) override;
  // Uncaught exceptions and the fatal signals (SEGV, ABRT, FPE, ILL, BUS).
  void EnableUncaughtExceptionHandler() override;
  // Reports waiting from earlier runs (found at Initialize).
  const std::vector<std::filesystem::path>& waiting() const { return waiting_; }

 private:
  Files& files_;
  std::filesystem::path folder_;
  std::string version_;
  std::string appId_;
  bool debug_ = false;
  std::vector<std::filesystem::path> waiting_;
};

}  // namespace tessoro::platform
