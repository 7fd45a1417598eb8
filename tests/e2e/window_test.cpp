// The real game in a real window: an X server of its own (Xvfb), a click on
// the Normal button through the window, then the back key and the exit
// prompt's Quit button.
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
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../game/console_fixture.h"

extern char** environ;

namespace tessoro_test {
namespace {

using namespace std::chrono_literals;

std::optional<fs::path> FindProgram(const std::string& name) {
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
  // `fd3`, when given, becomes the child's descriptor 3.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log,
             int fd3 = -1) {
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
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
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
std::string Shell(const std::string& line) {
  std::string out;
  FILE* p = ::popen(line.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

bool WaitUntil(const std::function<bool()>& ok, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (ok()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return ok();
}

TEST(Window, StartsANormalGameByClickAndQuitsThroughTheExitPrompt) {
  const auto xvfbProgram = FindProgram("Xvfb");
  const auto xdotool = FindProgram("xdotool");
  if (!xvfbProgram || !xdotool) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";

  // Where the Normal button and the exit prompt's Quit button are, in design
  // pixels, from the game itself.
  Pt normal, quit;
  {
    ScratchDir scratch;
    Options o;
    o.dataDir = scratch.path();
    o.seed = 1;
    o.seedGiven = true;
    HeadlessSession s(o);
    ASSERT_TRUE(s.ok()) << s.error();
    const json r = s.Command("locate NormalBtn");
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    normal = Centre(r);
    for (const char* line : {"press UIBeginViewStartGameAction 0", "key back", "frames 2"})
      ASSERT_TRUE(s.Command(line).value("ok", false)) << line;
    const json q = s.Command("locate QuitBtn");
    ASSERT_TRUE(q.value("ok", false)) << "the back key shows no exit prompt: " << q.dump();
    quit = Centre(q);
  }

  ScratchDir work;
  const fs::path data = work.path() / "data";
  fs::create_directories(data);

  Child xvfb;
  std::string display;
  for (int n = 91; n <= 99 && display.empty(); ++n) {
    if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") || fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
      continue;
    // The server writes its display number to descriptor 3 once it takes
    // connections; one that lost the display to another server writes
    // nothing and exits.
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const std::string d = ":" + std::to_string(n);
    const bool spawned = xvfb.Start({xvfbProgram->string(), d, "-screen", "0", "720x1280x24", "-nolisten", "tcp",
                                     "-displayfd", "3"},
                                    {}, work.path() / "xvfb.log", ready[1]);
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
    if (said.find(std::to_string(n)) != std::string::npos && xvfb.Running()) display = d;
    else xvfb.Stop();
  }
  ASSERT_FALSE(display.empty()) << "no X display could be started on :91 … :99: "
                                << ReadFile(work.path() / "xvfb.log");

  // In a sanitizer build the X client libraries (D-Bus, the GL driver,
  // unloaded before exit) keep allocations that the leak checker reports and
  // turns into exit status 1. The game's own code runs under the leak checker
  // in the in-process tests; here only memory errors may fail the run.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
  Child game;
  ASSERT_TRUE(game.Start({TESSORO_BINARY, "--data-dir", data.string(), "--seed", "1"},
                         {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", asanOptions},
                         work.path() / "game.out"));
  const std::string x = "DISPLAY=" + display + " timeout 15 " + xdotool->string() + " ";
  const std::string found = Shell(x + "search --sync --name 'Tessoro Block' 2>/dev/null");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(found, m, std::regex(R"((\d+))")))
      << "no window named Tessoro Block appeared; game output: " << ReadFile(work.path() / "game.out");
  const std::string window = m[1];

  const std::string geometry = Shell(x + "getwindowgeometry " + window);
  ASSERT_TRUE(std::regex_search(geometry, m, std::regex(R"(Geometry:\s*(\d+)x(\d+))"))) << geometry;
  const double w = std::stod(m[1]), h = std::stod(m[2]);
  // The 540 x 960 picture, scaled to fit and centred.
  const double scale = std::min(w / 540, h / 960);
  auto clickAt = [&](Pt design) {
    const int px = static_cast<int>((w - 540 * scale) / 2 + design.x * scale);
    const int py = static_cast<int>((h - 960 * scale) / 2 + design.y * scale);
    return x + "mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(py) + " click 1";
  };

  const fs::path log = data / "tessoro.log";
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).find("first frame presented") != std::string::npos; }, 10s))
      << ReadFile(log);
  // The first frames show the loading scene, which has no buttons: click
  // until the home screen has taken the click.
  const std::string click = clickAt(normal);
  bool started = false;
  for (int attempt = 0; attempt < 20 && !started; ++attempt) {
    Shell(click);
    started = WaitUntil([&] { return ReadFile(log).find("beginview:mode:normal") != std::string::npos; }, 500ms);
  }
  EXPECT_TRUE(started) << "clicks on the Normal button did not start a game; log:\n" << ReadFile(log);

  // The back key asks first; the prompt's Quit button ends the game.
  Shell(x + "windowfocus --sync " + window + " key Escape");
  EXPECT_FALSE(game.WaitFor(500ms).has_value()) << "the back key quit without the exit prompt";
  Shell(clickAt(quit));
  const auto status = game.WaitFor(5000ms);
  ASSERT_TRUE(status.has_value()) << "the game did not quit from the exit prompt; log:\n" << ReadFile(log);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "wait status " << *status << "; game output:\n" << ReadFile(work.path() / "game.out").substr(0, 4000);

  const nlohmann::json settings = nlohmann::json::parse(ReadFile(data / "settings.json"), nullptr, false);
  ASSERT_TRUE(settings.is_object()) << ReadFile(data / "settings.json");
  EXPECT_EQ(settings, (nlohmann::json{{"music", 1},
                                      {"remove_ad", 0},
                                      {"double_coins", 0},
                                      {"coins", 1000},
                                      {"normal_hiscore", 0},
                                      {"invisible_hiscore", 0},
                                      {"time_hiscore", 0}}));
  EXPECT_NE(ReadFile(log).find("first frame presented"), std::string::npos);
}

}  // namespace
}  // namespace tessoro_test
