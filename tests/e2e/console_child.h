// The real program as a child whose console replies are read line by line,
// so that each ending (a kill, a signal, a crash) lands at a known moment.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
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
  explicit Game(std::vector<std::string> args) { Spawn(std::move(args), nullptr); }
  // A command line reading `script` as its input: it runs at its own pace,
  // and its replies show how far it got.
  Game(std::vector<std::string> args, const fs::path& script) { Spawn(std::move(args), &script); }
  ~Game() {
    if (to_) std::fclose(to_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }
  bool running() const { return pid_ > 0 && (to_ || scripted_) && from_ >= 0; }

  // One command and its reply; null when the program said nothing more.
  json Cmd(const std::string& line) {
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    return NextReply(-1);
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
  json ReplyWithin(int ms) { return NextReply(ms); }
  // Waits for `n` more replies, at most `seconds` in all; how many came.
  long AwaitReplies(long n, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long got = 0;
    for (; got < n; ++got) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || NextReply(static_cast<int>(left.count())).is_null()) break;
    }
    return got;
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
  void Spawn(std::vector<std::string> args, const fs::path* script) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (script) posix_spawn_file_actions_addopen(&fa, 0, script->c_str(), O_RDONLY, 0);
    else posix_spawn_file_actions_adddup2(&fa, in[0], 0);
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
    if (script) ::close(in[1]);
    else to_ = ::fdopen(in[1], "w");
    scripted_ = script != nullptr;
    from_ = out[0];
  }

  // The next whole reply line, waiting at most `ms` (-1: for ever) for more
  // output; null when none came or the program ended. The lines are split
  // here, not by stdio, so that a wait sees every reply not yet read.
  json NextReply(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::size_t nl;
    while ((nl = pending_.find('\n')) == std::string::npos) {
      int wait = -1;
      if (ms >= 0) {
        wait = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
        if (wait < 0) wait = 0;
      }
      pollfd p{from_, POLLIN, 0};
      const int ready = ::poll(&p, 1, wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return json();
      char chunk[4096];
      const ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return json();
      pending_.append(chunk, static_cast<std::size_t>(n));
    }
    const std::string line = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    return json::parse(line, nullptr, false);
  }

  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  int from_ = -1;
  std::string pending_;
  bool scripted_ = false;
  bool reaped_ = false;
};

// A moment to kill a scripted run: `extraMicros` after its `afterReply`-th
// reply or, when that is 0, during start-up, `startUpShare` of the time the
// last start took to its first reply. Counted in replies, a kill lands as
// far into the script on a slow machine as on a fast one.
struct KillMoment {
  long afterReply = 0;
  int extraMicros = 0;
  double startUpShare = 0;
};

inline std::string Describe(const KillMoment& at) {
  if (at.afterReply == 0)
    return "killed during start-up, " + std::to_string(static_cast<int>(at.startUpShare * 100)) +
           "% of the way to the first reply";
  return "killed " + std::to_string(at.extraMicros) + " us after reply " + std::to_string(at.afterReply);
}

// `count` kill moments, `atStartUp` of them during start-up, each other one
// after a reply drawn from its own share of the first `replies`, plus up to
// `maxExtraMicros`. Neither the first nor the last is at start-up: the
// start-ups are timed by the runs before them, and the last run leaves
// what the script did.
inline std::vector<KillMoment> SpreadKills(std::mt19937& rng, int count, int atStartUp, long replies,
                                           int maxExtraMicros) {
  std::vector<KillMoment> out;
  const int later = count - atStartUp;
  for (int i = 0; i < later; ++i) {
    const long lo = 1 + replies * i / later, hi = std::max(lo, replies * (i + 1) / later);
    out.push_back({std::uniform_int_distribution<long>(lo, hi)(rng),
                   std::uniform_int_distribution<int>(0, maxExtraMicros)(rng), 0});
  }
  std::shuffle(out.begin(), out.end(), rng);
  for (int i = 0; i < atStartUp; ++i) {
    const auto at = std::uniform_int_distribution<std::size_t>(1, out.size() - 1)(rng);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
               KillMoment{0, 0, std::uniform_real_distribution<double>(0, 1)(rng)});
  }
  return out;
}

// How a killed run went: whether the kill found the program still running
// and how many replies it had given by then.
struct KillOutcome {
  bool landed = false;
  long replies = 0;
};

// Runs of one command line over one script, each ended by SIGKILL.
class KilledRuns {
 public:
  KilledRuns(std::vector<std::string> args, fs::path script) : args_(std::move(args)), script_(std::move(script)) {}

  KillOutcome Run(const KillMoment& at) {
    KillOutcome out;
    const auto start = std::chrono::steady_clock::now();
    Game g(args_, script_);
    if (!g.running()) return out;
    if (at.afterReply == 0) {
      ::usleep(static_cast<useconds_t>(at.startUpShare * startUpSeconds_ * 1e6));
    } else {
      // Generous: a loaded machine may take long to start, never for ever.
      out.replies = g.AwaitReplies(1, 120);
      if (out.replies == 1) {
        startUpSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.replies += g.AwaitReplies(at.afterReply - 1, 120);
      }
      ::usleep(static_cast<useconds_t>(at.extraMicros));
    }
    const std::optional<int> status = g.SignalAndWait(SIGKILL, 30);
    out.landed = status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
    while (!g.ReplyWithin(0).is_null()) ++out.replies;  // what came before the kill and is still unread
    return out;
  }

 private:
  std::vector<std::string> args_;
  fs::path script_;
  double startUpSeconds_ = 0.5;
};

}  // namespace tessoro_test
