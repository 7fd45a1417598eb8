// What the end-to-end tests of the real window share: programs found on
// PATH, child processes that end with the test, an X server of the test's
// own (Xvfb) and the xdotool command line for it.
#pragma once

#include <SDL_image.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../game/console_fixture.h"

extern char** environ;

namespace tessoro_test {

using namespace std::chrono_literals;

inline std::optional<fs::path> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path p = fs::path(dirs.substr(start, end - start)) / name;
    if (!p.parent_path().empty() && ::access(p.c_str(), X_OK) == 0) return p;
    start = end + 1;
  }
  return std::nullopt;
}

// A child process that is ended, if still running, when the guard goes.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  // Starts `argv` with `env` (NAME=value entries replacing the inherited
  // ones of the same name) and its output in `log`.
  // `fd3`, when given, becomes the child's descriptor 3; `in` and `out`, when
  // given, its standard input and output (the log then takes only stderr).
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log,
             int fd3 = -1, int in = -1, int out = -1) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const auto& o : env) replaced |= o.substr(0, o.find('=')) == name;
      if (!replaced) envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (in >= 0) posix_spawn_file_actions_adddup2(&fa, in, 0);
    else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) posix_spawn_file_actions_adddup2(&fa, out, 1);
    else posix_spawn_file_actions_adddup2(&fa, 2, 1);
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&fa, fd3, 3);
    exited_ = false;
    const int rc = posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  bool Running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
      return false;
    }
    return true;
  }

  // The wait status once the child has ended within `limit`.
  std::optional<int> WaitFor(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (Running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    if (exited_) return status_;
    return std::nullopt;
  }

  void Stop() {
    if (!Running()) return;
    ::kill(pid_, SIGTERM);
    if (WaitFor(3000ms)) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// Runs a shell command line and returns what it printed.
inline std::string Shell(const std::string& line) {
  std::string out;
  FILE* p = ::popen(line.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

inline bool WaitUntil(const std::function<bool()>& ok, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (ok()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return ok();
}

// Starts Xvfb on the first free display of :first … :last; the display's
// name, or "" with the server's complaint in `why`.
inline std::string StartXvfb(Child& xvfb, const fs::path& work, int first, int last, std::string* why,
                             const std::string& screen = "720x1280x24") {
  const auto program = FindProgram("Xvfb");
  if (!program) {
    *why = "Xvfb is not on PATH";
    return "";
  }
  for (int n = first; n <= last; ++n) {
    if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") || fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
      continue;
    // The server writes its display number to descriptor 3 once it takes
    // connections; one that lost the display to another server writes
    // nothing and exits.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) break;
    const std::string d = ":" + std::to_string(n);
    const bool spawned = xvfb.Start({program->string(), d, "-screen", "0", screen, "-nolisten", "tcp", "-displayfd", "3"},
                                    {}, work / "xvfb.log", ready[1]);
    ::close(ready[1]);
    std::string said;
    if (spawned) {
      pollfd p{ready[0], POLLIN, 0};
      char buf[32];
      while (said.find('\n') == std::string::npos && ::poll(&p, 1, 10000) == 1) {
        const ssize_t got = ::read(ready[0], buf, sizeof buf);
        if (got <= 0) break;
        said.append(buf, static_cast<std::size_t>(got));
      }
    }
    ::close(ready[0]);
    if (said.find(std::to_string(n)) != std::string::npos && xvfb.Running()) return d;
    xvfb.Stop();
  }
  *why = "no X display could be started on :" + std::to_string(first) + " … :" + std::to_string(last) + ": " +
         ReadFile(work / "xvfb.log");
  return "";
}

// The colour of one pixel of a PNG, as 0xRRGGBB; -1 when it cannot be read.
inline long PixelOf(const fs::path& png, int x, int y) {
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return -1;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return -1;
  long rgb = -1;
  if (x >= 0 && y >= 0 && x < s->w && y < s->h)
    rgb = static_cast<long>(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF);
  SDL_FreeSurface(s);
  return rgb;
}

// In a sanitizer build the X client libraries (D-Bus, the GL driver,
// unloaded before exit) keep allocations that the leak checker reports and
// turns into exit status 1. The game's own code runs under the leak checker
// in the in-process tests; in a real window only memory errors may fail.
inline std::string AsanOptionsForWindow() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

}  // namespace tessoro_test
