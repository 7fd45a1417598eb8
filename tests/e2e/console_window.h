// The game in a real window on an X server of its own (Xvfb), with its
// console on standard input: the end-to-end tests read state and lay out
// pieces through the console and act through X.
#pragma once

#include <cmath>
#include <regex>

#include "x_display.h"

namespace tessoro_test {

// The game in a window on a display of its own, answering console lines.
class ConsoleWindow {
 public:
  // On a screen of `screen` (Xvfb's WxHxD). Call through ASSERT_NO_FATAL_FAILURE.
  void Open(int firstDisplay, const std::string& screen = "720x1280x24") {
    xdotool_ = FindProgram("xdotool").value_or("");
    ASSERT_FALSE(xdotool_.empty());
    std::string why;
    display_ = StartXvfb(xvfb_, work_.path(), firstDisplay, firstDisplay + 9, &why, screen);
    ASSERT_FALSE(display_.empty()) << why;
    data_ = work_.path() / "data";
    fs::create_directories(data_);
    ASSERT_NO_FATAL_FAILURE(StartGame());
  }

  // The game again on the same display and data folder, once the last one quit.
  void StartGame() {
    if (toGame_ >= 0) ::close(toGame_);
    if (fromGame_ >= 0) ::close(fromGame_);
    pending_.clear();
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_TRUE(game_.Start({TESSORO_BINARY, "--console", "--data-dir", data_.string(), "--seed", "3", "--ads", "off"},
                            {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                             AsanOptionsForWindow()},
                            work_.path() / "game.err", -1, in[0], out[1]));
    ::close(in[0]);
    ::close(out[1]);
    toGame_ = in[1];
    fromGame_ = out[0];
    const std::string found = Shell(X() + "search --sync --onlyvisible --name 'Tessoro Block' 2>/dev/null");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(found, m, std::regex(R"((\d+))"))) << ReadFile(work_.path() / "game.err");
    window_ = m[1];
    const std::string geometry = Shell(X() + "getwindowgeometry " + window_);
    ASSERT_TRUE(std::regex_search(geometry, m, std::regex(R"(Geometry:\s*(\d+)x(\d+))"))) << geometry;
    windowW_ = std::stod(m[1]);
    windowH_ = std::stod(m[2]);
    // The first reply comes once the game scene is up.
    json s = json::object();
    for (int i = 0; i < 100 && !s.value("ok", false); ++i) {
      s = Command("state");
      if (!s.value("ok", false)) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(s.value("ok", false)) << s.dump();
  }

  ~ConsoleWindow() {
    if (toGame_ >= 0) ::close(toGame_);
    if (fromGame_ >= 0) ::close(fromGame_);
  }

  json Command(const std::string& line) {
    const std::string l = line + "\n";
    if (::write(toGame_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return json{{"error", "write"}};
    while (pending_.find('\n') == std::string::npos) {
      pollfd p{fromGame_, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) return json{{"error", "no reply to " + line}};
      char buf[4096];
      const ssize_t got = ::read(fromGame_, buf, sizeof buf);
      if (got <= 0) return json{{"error", "the game closed its output"}};
      pending_.append(buf, static_cast<std::size_t>(got));
    }
    const std::string reply = pending_.substr(0, pending_.find('\n'));
    pending_.erase(0, reply.size() + 1);
    json j = json::parse(reply, nullptr, false);
    if (j.is_discarded()) return json{{"error", "not JSON: " + reply}};
    return j;
  }

  Pt Locate(const std::string& what) { return Centre(Command("locate " + what)); }

  // A design point in the window: the 540 x 960 picture, scaled to fit and centred.
  Pt InWindow(Pt p) const {
    const double scale = std::min(windowW_ / 540, windowH_ / 960);
    return {(windowW_ - 540 * scale) / 2 + p.x * scale, (windowH_ - 960 * scale) / 2 + p.y * scale};
  }

  // A real click in the window at a design point.
  void Click(Pt at) {
    const Pt p = InWindow(at);
    Shell(X() + "mousemove --window " + window_ + " " + std::to_string(static_cast<int>(p.x)) + " " +
          std::to_string(static_cast<int>(p.y)) + " click 1");
  }

  // A real drag in the window, from one design point to another.
  void Drag(Pt from, Pt to) {
    auto move = [&](Pt d) {
      const Pt p = InWindow(d);
      Shell(X() + "mousemove --window " + window_ + " " + std::to_string(static_cast<int>(p.x)) + " " +
            std::to_string(static_cast<int>(p.y)));
    };
    move(from);
    Shell(X() + "mousedown 1");
    for (int i = 1; i <= 12; ++i) {
      const double t = i / 12.0;
      move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      std::this_thread::sleep_for(15ms);
    }
    Shell(X() + "mouseup 1");
  }

  // Drags the offered piece so that its first tile lands on cell (x, y).
  void DropPieceOn(int x, int y) {
    const Pt grab = Locate("piece:1");
    const Pt cell = Locate("cell:" + std::to_string(x) + "," + std::to_string(y));
    const Pt next = Locate("cell:" + std::to_string(x + 1) + "," + std::to_string(y));
    // Taken by its centre with a mouse, the tile rides just above the cursor:
    // half its 0.9 square and 0.1 more; a cell is 1.075 units apart.
    const double lift = (0.45 + 0.1) * std::hypot(next.x - cell.x, next.y - cell.y) / 1.075;
    Drag(grab, {cell.x, cell.y + lift});
  }

  // Seconds of the day at which the log first has a line containing `what`.
  std::optional<double> LoggedAt(const std::string& what) {
    std::istringstream in(ReadFile(data_ / "tessoro.log"));
    std::string line;
    std::smatch m;
    const std::regex stamp(R"(^(\d\d):(\d\d):(\d\d\.\d\d\d) )");
    while (std::getline(in, line))
      if (line.find(what) != std::string::npos && std::regex_search(line, m, stamp))
        return std::stoi(m[1]) * 3600.0 + std::stoi(m[2]) * 60.0 + std::stod(m[3]);
    return std::nullopt;
  }

  std::string Log() { return ReadFile(data_ / "tessoro.log"); }

  // Quits through the console and waits for the process to end.
  bool Quit() {
    Command("quit");
    return game_.WaitFor(10000ms).has_value();
  }

  // The xdotool command line for this display.
  std::string X() const { return "DISPLAY=" + display_ + " timeout 15 " + xdotool_.string() + " "; }
  const std::string& window() const { return window_; }
  const std::string& display() const { return display_; }
  const fs::path& data() const { return data_; }
  fs::path errors() const { return work_.path() / "game.err"; }

 private:

  ScratchDir work_;
  fs::path data_;
  fs::path xdotool_;
  Child xvfb_, game_;
  std::string display_, window_, pending_;
  double windowW_ = 540, windowH_ = 960;
  int toGame_ = -1, fromGame_ = -1;
};

inline bool CanRunWindows() { return FindProgram("Xvfb") && FindProgram("xdotool"); }

}  // namespace tessoro_test
