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
  return waiting;
}

}  // namespace tessoro::platform
