#include "platform/services/posix_crash_reporting.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/store/data_dir.h"
#include "platform/store/files.h"

namespace tessoro::platform {

namespace {

// Everything the handlers need is prepared beforehand: a signal handler may
// only call async-signal-safe functions (open, write, close, backtrace).
// The handlers are the process's, so their state is too.
char gFile[1024];
char gSpareFile[1024];  // used when something already has the first name
char gHeader[512];
bool gArmed = false;

void WriteAll(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

void WriteReport(const char* what) {
  if (!gArmed) return;
  // A report is a new file: never one already there, never through a link.
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(gFile, kCreate, 0600);
  if (fd < 0) fd = ::open(gSpareFile, kCreate, 0600);
  if (fd < 0) return;
  WriteAll(fd, gHeader, std::strlen(gHeader));
  WriteAll(fd, what, std::strlen(what));
  WriteAll(fd, "\nstack:\n", 8);
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, n, fd);
  ::close(fd);
}

void OnSignal(int sig) {
  const char* name = sig == SIGSEGV  ? "fatal signal SIGSEGV (invalid memory access)"
                     : sig == SIGABRT ? "fatal signal SIGABRT (abort)"
                     : sig == SIGFPE  ? "fatal signal SIGFPE (arithmetic fault)"
                     : sig == SIGILL  ? "fatal signal SIGILL (illegal instruction)"
                     : sig == SIGBUS  ? "fatal signal SIGBUS (bus error)"
                                      : "fatal signal";
  WriteReport(name);
  gArmed = false;  // std::abort below must not write a second report
  // The handler was installed to run once: the signal now ends the program.
  ::raise(sig);
}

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
  WriteReport(what.c_str());
  gArmed = false;
  std::abort();
}

}  // namespace

PosixCrashReporting::PosixCrashReporting(Files& files, std::filesystem::path folder, std::string version)
    : files_(files), folder_(std::move(folder)), version_(std::move(version)) {}

void PosixCrashReporting::Initialize(const std::string& appId) {
  appId_ = appId;
  for (const std::string& name : files_.List(folder_)) {
    const std::filesystem::path report = folder_ / name;
    if (name.starts_with("crash-") && report.extension() == ".txt") {
      waiting_.push_back(report);
      // Logged once: the report is kept, under a name that says so and that
      // no earlier report has (replacing one would lose it, failing to
      // rename would report this one again at every launch).
      std::string why;
      const auto stem = (folder_ / report.stem()).string();
      const auto seen = MoveToFreeName(files_, report, stem, ".seen", &why);
      if (seen.empty()) {
        log::Warn("a crash report from an earlier run is waiting: {} (cannot mark it as seen: {})",
                  report.string(), why);
      } else {
        log::Warn("a crash report from an earlier run is waiting: {} (kept as {})", report.string(),
                  seen.filename().string());
      }
    }
  }
}

void PosixCrashReporting::EnableUncaughtExceptionHandler() {
  std::string why;
  if (!EnsureDir(folder_, &why)) log::Warn("crash reports cannot be kept: {}", why);
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const auto file = folder_ / fmt::format("crash-{}-{}.txt", ms, ::getpid());
  std::snprintf(gFile, sizeof gFile, "%s", file.string().c_str());
  const auto spare = folder_ / fmt::format("crash-{}-{}-1.txt", ms, ::getpid());
  std::snprintf(gSpareFile, sizeof gSpareFile, "%s", spare.string().c_str());
  std::snprintf(gHeader, sizeof gHeader, "app: %s\nversion: %s\nstarted: %lld ms since the epoch\nfault: ",
                appId_.c_str(), version_.c_str(), static_cast<long long>(ms));
  // The first backtrace loads what it needs; doing it now keeps the handler lean.
  void* warm[4];
  ::backtrace(warm, 4);
  gArmed = true;
  std::set_terminate(OnTerminate);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) ::sigaction(sig, &sa, nullptr);
  if (debug_) log::Debug("crash reports go to {}", file.string());
}

}  // namespace tessoro::platform
