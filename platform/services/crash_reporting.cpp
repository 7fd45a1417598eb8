#include "platform/services/crash_reporting.h"

#include <exception>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/store/files.h"

namespace tessoro::platform {

std::string DescribeTerminate() {
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      return fmt::format("uncaught exception: {}", ex.what());
    } catch (...) {
      return "uncaught exception of an unknown type";
    }
  }
  return "terminate without an active exception";
}

std::vector<std::filesystem::path> MarkWaitingReports(Files& files, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> waiting;
  for (const std::string& name : files.List(folder)) {
    const std::filesystem::path report = folder / name;
    if (!name.starts_with("crash-") || report.extension() != ".txt") continue;
    waiting.push_back(report);
    // Logged once: the report is kept, under a name that says so and that
    // no earlier report has (replacing one would lose it, failing to
    // rename would report this one again at every launch).
    std::string why;
    const auto seen = MoveToFreeName(files, report, (folder / report.stem()).string(), ".seen", &why);
    if (seen.empty()) {
      log::Warn("a crash report from an earlier run is waiting: {} (cannot mark it as seen: {})", report.string(),
                why);
    } else {
      log::Warn("a crash report from an earlier run is waiting: {} (kept as {})", report.string(),
                seen.filename().string());
    }
  }
  ForgetOldReports(files, folder);
  return waiting;
}

void ForgetOldReports(Files& files, const std::filesystem::path& folder) {
  // Names carry the time in ms, so their order is the reports' order.
  std::vector<std::string> seen;
  for (const std::string& name : files.List(folder))
    if (name.starts_with("crash-") && name.ends_with(".seen")) seen.push_back(name);
  if (seen.size() <= kKeptCrashReports) return;
  std::size_t removed = 0;
  for (std::size_t i = 0; i + kKeptCrashReports < seen.size(); ++i) {
    std::string why;
    if (files.Remove(folder / seen[i], &why)) {
      ++removed;
    } else {
      log::Warn("cannot remove the old crash report {}: {}", (folder / seen[i]).string(), why);
    }
  }
  if (removed > 0) log::Info("removed {} older crash reports; the newest {} are kept", removed, kKeptCrashReports);
}

}  // namespace tessoro::platform
