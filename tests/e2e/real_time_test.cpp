// Real time in the real window: the game runs on Xvfb with its console on
// standard input (used only to read state and lay out pieces; the drop is
// a real X drag), and its waits are measured against the wall clock. The
// headless console steps exact frames, so only this shows a loop whose
// clock runs slow after it sleeps.
#include <cmath>
#include <regex>

#include "x_display.h"

namespace tessoro_test {
namespace {

using Clock = std::chrono::steady_clock;

// The game in a window on a display of its own, answering console lines.
class ConsoleWindow {
 public:
  // Call through ASSERT_NO_FATAL_FAILURE.
  void Open(int firstDisplay) {
    xdotool_ = FindProgram("xdotool").value_or("");
    ASSERT_FALSE(xdotool_.empty());
    std::string why;
    display_ = StartXvfb(xvfb_, work_.path(), firstDisplay, firstDisplay + 9, &why);
    ASSERT_FALSE(display_.empty()) << why;
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    data_ = work_.path() / "data";
    fs::create_directories(data_);
    ASSERT_TRUE(game_.Start({TESSORO_BINARY, "--console", "--data-dir", data_.string(), "--seed", "3", "--ads", "off"},
                            {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                             AsanOptionsForWindow()},
                            work_.path() / "game.err", -1, in[0], out[1]));
    ::close(in[0]);
    ::close(out[1]);
    toGame_ = in[1];
    fromGame_ = out[0];
    const std::string found = Shell(X() + "search --sync --name 'Tessoro Block' 2>/dev/null");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(found, m, std::regex(R"((\d+))"))) << ReadFile(work_.path() / "game.err");
    window_ = m[1];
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

  // A real drag in the window, from one design point to another.
  void Drag(Pt from, Pt to) {
    auto move = [&](Pt p) {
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
    // The tile rides 1.8 units above the finger; a cell is 1.075 units apart.
    const double lift = 1.8 * std::hypot(next.x - cell.x, next.y - cell.y) / 1.075;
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

 private:
  std::string X() const { return "DISPLAY=" + display_ + " timeout 15 " + xdotool_.string() + " "; }

  ScratchDir work_;
  fs::path data_;
  fs::path xdotool_;
  Child xvfb_, game_;
  std::string display_, window_, pending_;
  int toGame_ = -1, fromGame_ = -1;
};

bool CanRunWindows() { return FindProgram("Xvfb") && FindProgram("xdotool"); }

struct PieceCase {
  const char* name;
  const char* piece;  // the console's `set piece` arguments
  friend void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }
};
const PieceCase kPieces[] = {{"single", "single 1"}, {"double", "double 1 2"}};

class RealTime : public ::testing::TestWithParam<PieceCase> {
 protected:
  // A game of `mode` in the window with the case's piece on offer, once it
  // has flown in. Call through ASSERT_NO_FATAL_FAILURE.
  void Start(int mode) {
    ASSERT_NO_FATAL_FAILURE(w.Open(mode == 2 ? (GetParam().piece[0] == 's' ? 61 : 71) : (GetParam().piece[0] == 's' ? 81 : 51)));
    for (const std::string& line :
         Strings{"press UIBeginViewStartGameAction " + std::to_string(mode), std::string("set piece ") + GetParam().piece}) {
      const json r = w.Command(line);
      ASSERT_TRUE(r.value("ok", false)) << line << ": " << r.dump();
    }
    std::this_thread::sleep_for(1s);
  }
  ConsoleWindow w;
};

TEST_P(RealTime, ATimeGamesClockFallsOneASecondOfWallTime) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ASSERT_NO_FATAL_FAILURE(Start(2));  // nothing moves now but, for a double piece, the hint

  const json before = w.Command("state");
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(10s);
  const json after = w.Command("state");
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_EQ(before.value("mode", ""), "Time") << before.dump();
  const int fell = before.value("countDown", 0) - after.value("countDown", 0);
  EXPECT_NEAR(fell, wall, 1.0) << "the clock fell " << fell << " in " << wall << " s of wall time";
  // Nothing moved but (for a double piece) the hint: the window was not
  // redrawn sixty times a second meanwhile.
  const double presents = after.value("presents", 0.0) - before.value("presents", 0.0);
  EXPECT_LT(presents / wall, 40) << presents << " frames presented in " << wall << " s";
}

TEST_P(RealTime, InvisibleTilesHideOneSecondAfterTheDropResolves) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ASSERT_NO_FATAL_FAILURE(Start(1));
  w.DropPieceOn(0, 0);
  std::optional<double> resolved, covered;
  for (int i = 0; i < 100 && !covered; ++i) {
    std::this_thread::sleep_for(50ms);
    resolved = w.LoggedAt("drop resolved");
    covered = w.LoggedAt("tiles covered");
  }
  ASSERT_TRUE(resolved && covered) << "the drop was not taken or the tiles never hid; log:\n" << w.Log();
  EXPECT_NEAR(*covered - *resolved, 1.0, 0.1);
  const json s = w.Command("state");
  EXPECT_FALSE(s.value("covered", json::array()).empty()) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Pieces, RealTime, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessoro_test
