#include "platform/services/crash_reporting.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace tessoro::platform {

namespace {
const LocalCrashReporting* gReporter = nullptr;

[[noreturn]] void OnTerminate() {
  std::string what = "terminate without an active exception";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = fmt::format("uncaught exception: {}", ex.what());
    } catch (...) {
      what = "uncaught exception of an unknown type";
    }
  }
  if (gReporter) gReporter->WriteReport(what);
  std::abort();
}
}  // namespace

LocalCrashReporting::LocalCrashReporting(std::filesystem::path folder) : folder_(std::move(folder)) {}

void LocalCrashReporting::EnableUncaughtExceptionHandler() {
  gReporter = this;
  std::set_terminate(OnTerminate);
}

std::filesystem::path LocalCrashReporting::WriteReport(const std::string& what) const {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto file = folder_ / fmt::format("crash-{}.txt", std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  std::ofstream out(file);
  if (!out) return {};
  out << "app: " << appId_ << "\n" << what << "\n";
  if (debug_) log::Error("crash report written to {}", file.string());
  return file;
}

}  // namespace tessoro::platform
