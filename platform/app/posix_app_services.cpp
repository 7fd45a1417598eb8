/*
 * Answers for a Linux desktop by asking SDL, the environment, the kernel's route table and a child
 * process. The class methods mostly forward to free functions, which hold no state between calls.
 * Online status joins two sources: the route table names the interfaces with a default route, and
 * getifaddrs tells whether one of them is running. Opening a link forks a child and leaves a
 * detached thread to collect its outcome, so the caller gets its answer before the opener has
 * finished.
 */
#include "platform/app/posix_app_services.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include <SDL.h>

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/store/posix_files.h"

namespace tessoro::platform {
namespace {

std::string ErrorText(int code) { return std::error_code(code, std::generic_category()).message(); }

// The fields are views into `line`, so they are valid only while the text behind it lives. Runs of
// blanks count as one separator, and no empty field is produced.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

bool InterfaceIsUp(const std::string& name) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool up = false;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    // getifaddrs lists an interface once per address, so a name can turn up several times; one
    // entry with the right flags is enough.
    if (a->ifa_name == nullptr || name != a->ifa_name) continue;
    const unsigned flags = a->ifa_flags;
    // IFF_UP only says the interface is enabled; IFF_RUNNING adds that it is operational, which an
    // unplugged cable typically clears.
    if ((flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0) {
      up = true;
      break;
    }
  }
  ::freeifaddrs(list);
  return up;
}

// Keeps log lines readable when someone passes a huge or binary "address".
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 200)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (text.size() > 200) out += "...";
  return out;
}

}  // namespace

std::string SystemLanguage() {
  if (SDL_Locale* locales = SDL_GetPreferredLocales(); locales != nullptr) {
    std::string tag;
    if (locales[0].language != nullptr) {
      tag = locales[0].language;
      if (locales[0].country != nullptr && *locales[0].country != '\0') {
        tag += '-';
        tag += locales[0].country;
      }
    }
    // SDL hands over the list as one allocation, freed only after the strings have been copied
    // into tag.
    SDL_free(locales);
    std::string normalized = NormalizeLocaleTag(tag);
    // An SDL answer that does not normalize to a language falls through to the environment.
    if (!normalized.empty()) return normalized;
  }
  // POSIX order: the first variable that is set decides.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A set variable ends the search even if it normalizes to "": with LC_ALL=C, LANG is not
    // consulted.
    if (value != nullptr && *value != '\0') return NormalizeLocaleTag(value);
  }
  return {};
}

std::vector<std::string> DefaultRouteInterfaces(std::string_view table) {
  constexpr unsigned long kRouteUp = 0x1;  // RTF_UP
  std::vector<std::string> result;
  while (!table.empty()) {
    const size_t end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    // The last line may lack a newline; an empty view then ends the loop.
    table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);

    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    const auto f = SplitFields(line);
    // Field 7, the mask, is the last one needed, hence at least 8. This also drops blank lines and
    // the heading.
    if (f.size() < 8 || f[0] == "Iface" || f[0] == "lo") continue;
    // A default route has destination and mask both zero. For "eth0 00000000 0102A8C0 0003 0 0 100
    // 00000000 0 0 0", f[1] and f[7] match, and f[3] "0003" has the up bit set, so eth0 is listed.
    if (f[1] != "00000000" || f[7] != "00000000") continue;
    // strtoul needs a terminated string, which a view into the table is not.
    const std::string flags(f[3]);
    char* parsedEnd = nullptr;
    const unsigned long bits = std::strtoul(flags.c_str(), &parsedEnd, 16);
    if (parsedEnd == flags.c_str() || *parsedEnd != '\0' || (bits & kRouteUp) == 0) continue;
    std::string name(f[0]);
    bool seen = false;
    // An interface can carry several default routes, for instance with different metrics; it is
    // listed once, in table order.
    for (const auto& r : result) seen = seen || r == name;
    if (!seen) result.push_back(std::move(name));
  }
  return result;
}

bool DeviceOnline() {
  std::string table;
  std::string why;
  PosixFiles disk;
  // Only a failed read counts as online. A table that reads well but has no usable default route
  // gives false.
  if (disk.Read("/proc/net/route", &table, &why, kDefaultMaxFileBytes) != ReadResult::Ok) return true;
  for (const auto& name : DefaultRouteInterfaces(table)) {
    if (InterfaceIsUp(name)) return true;
  }
  return false;
}

bool OpenURL(std::string_view url, const std::string& opener) {
  if (!IsOpenableURL(url)) {
    log::Warn("app: not opening \"{}\": only http, https and mailto addresses are opened",
              Printable(url));
    return false;
  }
  // Everything the child needs is prepared before fork: after it, only
  // exec and async-signal-safe calls.
  std::string program = opener;
  std::string address(url);
  // execvp wants mutable char pointers, hence owned strings rather than the view. They stay valid
  // in the child because fork copies the memory.
  char* argv[] = {program.data(), address.data(), nullptr};

  int report[2];  // the child writes its exec errno here; EOF means exec worked
  // Close-on-exec is what makes the pipe a signal: a successful exec closes the child's write end,
  // and the parent reads EOF.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    log::Error("app: cannot open {}: pipe failed: {}", address, ErrorText(errno));
    return false;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved first, since the close calls may overwrite errno.
    const int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    log::Error("app: cannot open {}: fork failed: {}", address, ErrorText(code));
    return false;
  }
  if (pid == 0) {
    ::close(report[0]);
    ::execvp(argv[0], argv);
    // Reached only when exec failed. The child leaves with _exit, so it neither runs the parent's
    // exit handlers nor flushes its copied output buffers a second time.
    const int code = errno;
    [[maybe_unused]] const ssize_t n = ::write(report[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(report[1]);
  // Logged before the thread is made, because the capture moves both strings away. The write end
  // had to be closed in the parent too, or the read below would never see EOF.
  log::Info("app: opening {} with {}", address, program);

  std::thread([pid, fd = report[0], program = std::move(program),
               address = std::move(address)]() {
    int execError = 0;
    ssize_t n = 0;
    do {
      // Blocks until the child has either exec'd (0 bytes) or reported an errno (a whole int).
      n = ::read(fd, &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    int status = 0;
    pid_t waited = 0;
    do {
      // Waiting reaps the child, which would otherwise stay a zombie for the rest of the run.
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);

    // Checked before the exit status: a failed exec also exits with 127, and the errno tells more
    // than that number.
    if (n == static_cast<ssize_t>(sizeof execError)) {
      log::Error("app: cannot start {} to open {}: {}", program, address, ErrorText(execError));
    } else if (waited < 0) {
      // Someone else reaped it (SIGCHLD ignored); nothing more to learn.
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      log::Warn("app: {} could not open {} (exit status {})", program, address,
                WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      log::Warn("app: {} was killed by signal {} while opening {}", program, WTERMSIG(status),
                address);
    }
  }).detach();
  return true;
}

bool PosixAppServices::OpenUrl(std::string_view url) { return OpenURL(url, opener_); }

bool PosixAppServices::Online() { return DeviceOnline(); }

std::string PosixAppServices::SystemLanguage() { return platform::SystemLanguage(); }

// Headless when SDL runs with the dummy or offscreen video driver.
const char* PosixAppServices::PlatformName() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL reports no driver until its video is initialized; the variable then shows which one was
  // asked for.
  if (driver == nullptr) driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
    return "LinuxServer";
  return "LinuxPlayer";
}

}  // namespace tessoro::platform
