// The real program as a child whose console replies are read line by line,
// so that each ending (a kill, a signal, a crash) lands at a known moment.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tessoro_test {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The console as a child process: a command goes in, its one reply comes out.
class Game {
 public:
  // The headless console on `data`.
  explicit Game(const fs::path& data)
      : Game(std::vector<std::string>{TESSORO_BINARY, "--headless", "--data-dir", data.string(), "--seed", "1"}) {}
  // Any command line whose standard input and output are the console's.
  explicit Game(std::vector<std::string> args) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&fa, fd);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"ASAN_OPTIONS=detect_leaks=0", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Game() {
    if (to_) std::fclose(to_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_) std::fclose(from_);
  }
  bool running() const { return pid_ > 0 && to_ && from_; }

  // One command and its reply; null when the program said nothing more.
  json Cmd(const std::string& line) {
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    char buf[1 << 16];
    if (!std::fgets(buf, sizeof buf, from_)) return json();
    return json::parse(buf, nullptr, false);
  }
  // Sends a signal (to `to`, a process of its own, when given) and waits for
  // the end; returns the wait status.
  int Signal(int sig, pid_t to = 0) {
    ::kill(to > 0 ? to : pid_, sig);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }
  // A line sent without waiting for its reply.
  void Send(const std::string& line) {
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
  }
  // The next reply if one comes within `ms`; null otherwise.
  json ReplyWithin(int ms) {
    pollfd p{::fileno(from_), POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return json();
    char buf[1 << 16];
    if (!std::fgets(buf, sizeof buf, from_)) return json();
    return json::parse(buf, nullptr, false);
  }
  pid_t pid() const { return pid_; }
  // Sends a signal and waits at most `seconds` for the end: the wait status,
  // or nothing when the program is still running (it is then killed).
  std::optional<int> SignalAndWait(int sig, double seconds) {
    ::kill(pid_, sig);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      ::usleep(2000);
    }
    reaped_ = true;
    return status;
  }
  // Ends the program by a command that does not answer (a crash, a quit).
  int Last(const std::string& line) {
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  bool reaped_ = false;
};

}  // namespace tessoro_test
