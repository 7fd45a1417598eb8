// The crash-reporting service's local stand-in in the browser: a report
// for an uncaught C++ exception, an uncaught script error or a refused
// promise (a WebAssembly trap reaches the page as one) is written through
// the player's data files (the browser's storage) before the page stops;
// the next start logs each report it finds, once. It does not: send
// reports anywhere, give a symbolised stack (the browser's stack text is
// kept as it is), or catch a fault that leaves the module unable to run
// (the report then goes to the browser's console only).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/crash_reporting.h"
#include "platform/store/files.h"

namespace tessoro::platform {

class WebCrashReporting : public CrashReporting {
 public:
  WebCrashReporting(Files& files, std::filesystem::path folder, std::string version);
  ~WebCrashReporting() override;
  WebCrashReporting(const WebCrashReporting&) = delete;
  WebCrashReporting& operator=(const WebCrashReporting&) = delete;

  void SetDebugMode(bool on) override { debug_ = on; }
  // Also logs the reports earlier runs left, once each.
  void Initialize(const std::string& appId) override;
  // Uncaught C++ exceptions, and the page's uncaught errors and rejections.
  void EnableUncaughtExceptionHandler() override;
  // Reports waiting from earlier runs (found at Initialize).
  const std::vector<std::filesystem::path>& waiting() const { return waiting_; }

  // Writes one report (what happened, then the stack text); false with the
  // reason logged when it cannot be kept.
  bool Write(std::string_view what, std::string_view stack);

 private:
  Files& files_;
  std::filesystem::path folder_;
  std::string version_;
  std::string appId_;
  bool debug_ = false;
  long long started_ = 0;  // ms since the epoch, when armed
  std::vector<std::filesystem::path> waiting_;
};

}  // namespace tessoro::platform
