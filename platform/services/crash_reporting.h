// The crash-reporting service. Its local stand-in writes a report for an
// uncaught exception or a fatal signal (what happened, the application ID
// and version, the time, a stack trace) into the player's data folder
// before the program dies; the next launch logs each report it finds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessoro::platform {

class CrashReporting {
 public:
  virtual ~CrashReporting() = default;
  virtual void SetDebugMode(bool on) = 0;
  virtual void Initialize(const std::string& appId) = 0;
  virtual void EnableUncaughtExceptionHandler() = 0;
};

class LocalCrashReporting : public CrashReporting {
 public:
  LocalCrashReporting(std::filesystem::path folder, std::string version);
  void SetDebugMode(bool on) override { debug_ = on; }
  // Also logs the reports earlier runs left, once each.
  void Initialize(const std::string& appId) override;
  // Uncaught exceptions and the fatal signals (SEGV, ABRT, FPE, ILL, BUS).
  void EnableUncaughtExceptionHandler() override;
  // Reports waiting from earlier runs (found at Initialize).
  const std::vector<std::filesystem::path>& waiting() const { return waiting_; }

 private:
  std::filesystem::path folder_;
  std::string version_;
  std::string appId_;
  bool debug_ = false;
  std::vector<std::filesystem::path> waiting_;
};

}  // namespace tessoro::platform
