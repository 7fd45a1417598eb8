// The crash-reporting service. Its local stand-in writes a report for an
// uncaught exception (what was thrown, the application ID, the time) into
// the player's data folder before the program ends.
#pragma once

#include <filesystem>
#include <string>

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
  explicit LocalCrashReporting(std::filesystem::path folder);
  void SetDebugMode(bool on) override { debug_ = on; }
  void Initialize(const std::string& appId) override { appId_ = appId; }
  void EnableUncaughtExceptionHandler() override;
  // Writes a report now; the path written, or empty when it could not be.
  std::filesystem::path WriteReport(const std::string& what) const;

 private:
  std::filesystem::path folder_;
  std::string appId_;
  bool debug_ = false;
};

}  // namespace tessoro::platform
