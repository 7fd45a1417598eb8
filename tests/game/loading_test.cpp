// Start-up: the game scene decoded on several workers with the loading bar
// only moving forward, one log line with what start-up cost, a refused game
// scene shown on the loading screen, and a picture that survives a lost
// render context.
#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/sdl_session.h"
#include "console_fixture.h"
#include "game/loading_scene_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/background_jobs.h"
#include "platform/render/resources.h"
#include "platform/ui/text.h"

namespace tessoro_test {
namespace {

using tessoro::platform::Engine;
using tessoro::platform::Object;
using tessoro::platform::Text;
using tessoro::platform::testing::LogCapture;

// The game's own assets but for the scene files, which the test writes.
struct AssetCopy {
  ScratchDir dir;
  AssetCopy() {
    const fs::path real = TESSORO_ASSET_DIR;
    for (const char* sub : {"config", "fonts", "locale", "sounds", "sprites"})
      fs::create_directory_symlink(real / sub, dir.path() / sub);
    fs::create_directories(dir.path() / "scenes");
    fs::copy_file(real / "scenes" / "loading.json", dir.path() / "scenes" / "loading.json");
  }
  fs::path Game() const { return dir.path() / "scenes" / "game.json"; }
};

struct Boot {
  SdlSession sdl;
  ScratchDir data;
  std::unique_ptr<Engine> engine;
  explicit Boot(const fs::path& assets = {}, Options o = {}) {
    o.assetDir = assets;
    o.dataDir = data.path();
    o.seed = 3;
    o.seedGiven = true;
    std::string error;
    engine = MakeEngine(o, &error);
    if (!engine) throw std::runtime_error(error);
    if (!engine->LoadScene(0, &error)) throw std::runtime_error(error);
  }
  LoadingSceneManager* Loader() {
    Object* o = engine->scene().Find("/Loader");
    return o ? o->GetComponent<LoadingSceneManager>() : nullptr;
  }
  // Frames of 1/60 s until done() or a few seconds of real time.
  template <class F>
  bool RunUntil(F done, std::function<void()> eachFrame = {}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      engine->Frame(1.0 / 60);
      if (eachFrame) eachFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
};

TEST(Loading, TheGameSceneLoadsWithTheBarOnlyMovingForwardAndStartUpIsLoggedOnce) {
  LogCapture log;
  Boot boot;
  LoadingSceneManager* loader = boot.Loader();
  ASSERT_NE(loader, nullptr);
  boot.engine->Frame(1.0 / 60);  // the loader starts the load
  auto load = loader->async;
  ASSERT_NE(load, nullptr);
  std::vector<float> seen{load->progress()};
  const bool done = boot.RunUntil([&] { return load->isDone(); }, [&] { seen.push_back(load->progress()); });
  ASSERT_TRUE(done) << "the game scene never came up";
  EXPECT_EQ(load->error(), "");
  EXPECT_GE(seen.front(), 0.f);
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_GE(seen[i], seen[i - 1]) << "the bar went back at sample " << i;
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0.9f), seen.end()) << "the load never reported ready at 0.9";
  EXPECT_EQ(seen.back(), 1.f);
  EXPECT_EQ(boot.engine->scene().name(), "game");

  // One line says what start-up cost, in figures a benchmark can read.
  const std::regex line(R"(scene game ready ([0-9.]+) ms after scene loading began loading \(built in ([0-9.]+) ms\); )"
                        R"((\d+) workers decoded (\d+) sprites and (\d+) clips in ([0-9.]+) ms)");
  int lines = 0;
  for (const std::string& t : log.Texts()) {
    std::smatch m;
    if (!std::regex_search(t, m, line)) continue;
    ++lines;
    EXPECT_GE(std::stoi(m[3]), 1);
    EXPECT_LE(std::stoi(m[3]), 4);
    EXPECT_GE(std::stoi(m[4]), 60) << "the game scene's sprites, less the loading scene's own: " << t;
    EXPECT_EQ(std::stoi(m[5]), 19) << t;
    EXPECT_GT(std::stod(m[1]), std::stod(m[2])) << t;
  }
  EXPECT_EQ(lines, 1) << "start-up is logged once";
}

TEST(Loading, WithoutThreadsTheGameLoadsAJobAFrameUnderTheSameLoadingScreen) {
  // The browser's loader: no threads, the jobs run inside the frames. A
  // clock that moves a second at every look, against a slice of half a
  // second, makes it one job a frame.
  double now = 0;
  Options o;
  o.jobs = [&now] { return std::make_unique<tessoro::platform::CooperativeJobs>([&now] { return now += 1; }, 0.5); };
  LogCapture log;
  Boot boot({}, o);
  LoadingSceneManager* loader = boot.Loader();
  ASSERT_NE(loader, nullptr);
  boot.engine->Frame(1.0 / 60);
  auto load = loader->async;
  ASSERT_NE(load, nullptr);
  const std::size_t jobs = boot.engine->resources().SpriteNames().size() + boot.engine->audio().ClipNames().size();
  std::vector<float> seen{load->progress()};
  std::size_t frames = 0;
  const bool done = boot.RunUntil([&] { return load->isDone(); }, [&] {
    seen.push_back(load->progress());
    ++frames;
  });
  ASSERT_TRUE(done) << "the game scene never came up";
  EXPECT_EQ(load->error(), "");
  EXPECT_EQ(boot.engine->scene().name(), "game");
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_GE(seen[i], seen[i - 1]) << "the bar went back at sample " << i;
  // Every job took a frame of its own, and the loading screen's own waits
  // (the full bar shown before activation) came after them.
  EXPECT_GT(frames, jobs) << "the decoding did not wait for the frames";
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0.9f), seen.end()) << "the load never reported ready at 0.9";
  int lines = 0;
  for (const std::string& t : log.Texts()) lines += t.find("1 workers decoded") != std::string::npos;
  EXPECT_EQ(lines, 1) << "start-up is logged once, with the main loop as its one worker";
}

TEST(Loading, ARefusedGameSceneIsShownOnTheLoadingScreenAndLogged) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> spoil;  // the real game.json → the faulty one
    std::vector<std::string> mentions;
  };
  const std::vector<Case> cases = {
      {"a truncated file", [](const std::string& s) { return s.substr(0, s.size() / 2); }, {"JSON"}},
      {"an object name given as a number",
       [](const std::string& s) {
         std::string t = s;
         const std::string what = R"("name": "SoundMng")";
         const auto at = t.find(what);
         if (at == std::string::npos) throw std::runtime_error("no SoundMng in game.json");
         return t.replace(at, what.size(), R"("name": 404)");
       },
       {"404", "\"name\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssetCopy assets;
    WriteFile(assets.Game(), c.spoil(ReadFile(fs::path(TESSORO_ASSET_DIR) / "scenes" / "game.json")));
    LogCapture log;
    Boot boot(assets.dir.path());
    Object* label = boot.engine->scene().Find("/Canvas/LoadError");
    Object* view = boot.engine->scene().Find("/Canvas/ProgressView");
    Object* caption = boot.engine->scene().Find("/Canvas/LoadingText");
    ASSERT_TRUE(label && view && caption) << "the loading screen lacks its fault label, its bar or its caption";
    ASSERT_TRUE(boot.RunUntil([&] { return label->activeSelf(); })) << "no fault on the loading screen";
    // A few seconds more: the screen stays as it is, with the fault on it.
    for (int i = 0; i < 180; ++i) boot.engine->Frame(1.0 / 60);
    EXPECT_EQ(boot.engine->scene().name(), "loading");
    EXPECT_TRUE(label->activeSelf());
    EXPECT_FALSE(view->activeSelf()) << "the bar is still up, as if loading went on";
    EXPECT_FALSE(caption->activeSelf()) << "the screen still says it is loading";
    const std::string shown = label->GetComponent<Text>()->text();
    EXPECT_NE(shown.find(assets.Game().string()), std::string::npos) << shown;
    for (const auto& m : c.mentions) EXPECT_NE(shown.find(m), std::string::npos) << "no " << m << " in: " << shown;
    EXPECT_TRUE(log.WaitFor({"scene load failed", assets.Game().string()}, std::chrono::milliseconds(0)))
        << "the fault is not in the log";
  }
}

using LostContext = ConsoleFixture;

// The headless picture as ARGB pixels.
std::vector<Uint32> Pixels(const fs::path& png) {
  SDL_Surface* raw = IMG_Load(png.string().c_str());
  if (!raw) return {};
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  std::vector<Uint32> out;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    out.insert(out.end(), row, row + s->w);
  }
  SDL_FreeSurface(s);
  return out;
}

TEST_F(LostContext, TextAndSpritesDrawTheSameAfterTheTexturesAreDropped) {
  ASSERT_NO_FATAL_FAILURE(Start({.pixels = true}));
  Press("UIBeginViewStartGameAction 0");
  Cmd("settle");
  const fs::path before = Data("before.png"), after = Data("after.png");
  ASSERT_EQ(Cmd("screenshot " + before.string())["ok"], true);
  Engine().resources().DropTextures();
  ASSERT_EQ(Cmd("screenshot " + after.string())["ok"], true);
  const auto a = Pixels(before), b = Pixels(after);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_EQ(differ, 0u) << "pixels that changed after the textures were dropped";
  // And something was drawn at all: the picture is not one flat colour.
  EXPECT_NE(std::count(a.begin(), a.end(), a.front()), static_cast<std::ptrdiff_t>(a.size()));
}

}  // namespace
}  // namespace tessoro_test
