// The real game in a real window: an X server of its own (Xvfb), a click on
// the Normal button through the window, then the back key and the exit
// prompt's Quit button.
#include <regex>

#include "x_display.h"

namespace tessoro_test {
namespace {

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
  std::string why;
  const std::string display = StartXvfb(xvfb, work.path(), 91, 99, &why);
  ASSERT_FALSE(display.empty()) << why;

  const std::string asanOptions = AsanOptionsForWindow();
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
