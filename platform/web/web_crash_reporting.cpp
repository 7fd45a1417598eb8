#include "platform/web/web_crash_reporting.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace tessoro::platform {

namespace {

// The armed reporter: the handlers are the page's, so this is too.
WebCrashReporting* gArmed = nullptr;

// base + suffix, or base-N + suffix for the first N that no file in names has.
std::filesystem::path FreeName(const std::vector<std::string>& names, const std::filesystem::path& base,
                               std::string_view suffix) {
  std::string name = base.filename().string() + std::string(suffix);
  for (int n = 1; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
    name = fmt::format("{}-{}{}", base.filename().string(), n, suffix);
  }
  return base.parent_path() / name;
}

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] void OnTerminate() {
  const std::string what = DescribeTerminate();
  if (gArmed) gArmed->Write(what, "");
  gArmed = nullptr;
  std::abort();
}

}  // namespace

}  // namespace tessoro::platform

// The page's handlers call this; a module that can no longer run throws
// instead, and the handler leaves the report in the console.
extern "C" EMSCRIPTEN_KEEPALIVE void tessoro_crash_report(const char* what, const char* stack) {
  if (tessoro::platform::gArmed) tessoro::platform::gArmed->Write(what, stack);
}

// clang-format off
EM_JS(void, tessoro_crash_arm, (), {
  if (Module.tessoroCrashArmed) return;
  Module.tessoroCrashArmed = true;
  const report = (what, stack) => {
    try {
      const a = allocateUTF8(String(what));
      const b = allocateUTF8(String(stack || ""));
      Module._tessoro_crash_report(a, b);
      _free(a);
      _free(b);
    } catch (e) {
      console.error("crash report could not be kept:", what, stack, e);
    }
  };
  window.addEventListener("error", (ev) => {
    const where = ev.filename ? " (" + ev.filename + ":" + ev.lineno + ")" : "";
    report("uncaught error: " + ev.message + where, ev.error && ev.error.stack);
  });
  window.addEventListener("unhandledrejection", (ev) => {
    const r = ev.reason;
    report("unhandled rejection: " + (r && r.message ? r.message : String(r)), r && r.stack);
  });
});
// clang-format on

namespace tessoro::platform {

WebCrashReporting::WebCrashReporting(Files& files, std::filesystem::path folder, std::string version)
    : files_(files), folder_(std::move(folder)), version_(std::move(version)) {}

WebCrashReporting::~WebCrashReporting() {
  if (gArmed == this) gArmed = nullptr;
}

void WebCrashReporting::Initialize(const std::string& appId) {
  appId_ = appId;
  waiting_ = MarkWaitingReports(files_, folder_);
}

void WebCrashReporting::EnableUncaughtExceptionHandler() {
  started_ = NowMs();
  gArmed = this;
  std::set_terminate(OnTerminate);
  tessoro_crash_arm();
  if (debug_) log::Debug("crash reports go to {}", folder_.string());
}

bool WebCrashReporting::Write(std::string_view what, std::string_view stack) {
  const long long now = NowMs();
  const auto file = FreeName(files_.List(folder_), folder_ / fmt::format("crash-{}", now), ".txt");
  // A browser's stack text can run long; its top is what tells, and the
  // report shares the site's storage with the settings.
  constexpr std::size_t kStackBytes = std::size_t{16} << 10;
  const std::string text = fmt::format("app: {}\nversion: {}\nstarted: {} ms since the epoch\nfault: {}\nstack:\n{}\n",
                                       appId_, version_, started_, what, stack.substr(0, kStackBytes));
  std::string why;
  if (!files_.WriteAtomically(file, text, &why)) {
    log::Error("crash report for \"{}\" cannot be kept: {}", what, why);
    return false;
  }
  log::Error("crash: {} (report kept as {})", what, file.string());
  return true;
}

}  // namespace tessoro::platform
