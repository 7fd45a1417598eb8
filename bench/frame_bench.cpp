// Frame costs of the real game on the headless backend: the home screen at
// rest, and the busiest frame of play, the costliest frame of a drop whose
// chain merges three times with connectors and ends in an explosion. Update
// (Engine::Frame) and drawing (Engine::Render) are timed apart, in CPU time.
// The drawing here is SDL's software renderer on a surface, hence the
// "RenderHeadlessSoftware" names: what the real window costs is measured by
// bench/window_bench.py.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/headless.h"
#include "bench/busiest.h"
#include "game/combine_anim.h"
#include "game/cube.h"
#include "game/game_mng.h"
#include "platform/core/engine.h"

// In resolution_bench.cpp.
void BM_ResolutionLogic(benchmark::State& st);

namespace {

using json = nlohmann::ordered_json;
using tessoro::platform::Engine;
using tessoro::platform::Object;

constexpr double kFrame = 1.0 / 60.0;

// One session at a time in the process; each benchmark family gets a fresh
// one (and a fresh data folder) the first time it runs, then keeps it.
struct Live {
  std::string family;
  std::filesystem::path dataDir;
  std::unique_ptr<HeadlessSession> session;
};
Live gLive;

// The game logs every debug line to stderr as well as to the log file in its
// data folder; between the result lines that is only noise. Set
// TESSORO_BENCH_VERBOSE to keep it.
int gSavedStderr = -1;
void QuietStderr() {
  if (gSavedStderr >= 0 || std::getenv("TESSORO_BENCH_VERBOSE")) return;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  gSavedStderr = dup(STDERR_FILENO);
  if (gSavedStderr >= 0) dup2(null, STDERR_FILENO);
  close(null);
}
void RestoreStderr() {
  if (gSavedStderr < 0) return;
  dup2(gSavedStderr, STDERR_FILENO);
  close(gSavedStderr);
  gSavedStderr = -1;
}

void DropSession() {
  gLive.session.reset();
  RestoreStderr();
  if (!gLive.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(gLive.dataDir, ec);
  }
  gLive.dataDir.clear();
  gLive.family.clear();
}

// Null, with the reason, when the game cannot start.
HeadlessSession* SessionFor(const std::string& family, std::string* error) {
  if (gLive.session && gLive.family == family) return gLive.session.get();
  DropSession();
  std::string tmpl = (std::filesystem::temp_directory_path() / "tessoro-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    *error = "cannot create a temporary data folder in " + std::filesystem::temp_directory_path().string();
    return nullptr;
  }
  gLive.dataDir = tmpl;
  QuietStderr();
  Options o;
  o.dataDir = gLive.dataDir;
  o.seed = 1;
  o.seedGiven = true;
  gLive.session = std::make_unique<HeadlessSession>(o);
  gLive.family = family;
  if (!gLive.session->ok()) {
    *error = "the headless game did not start: " + gLive.session->error();
    DropSession();
    return nullptr;
  }
  return gLive.session.get();
}

HeadlessSession* SessionFor(benchmark::State& st, const std::string& family) {
  std::string error;
  HeadlessSession* s = SessionFor(family, &error);
  if (!s) st.SkipWithError(error.c_str());
  return s;
}

bool Ok(const json& reply) { return reply.value("ok", false); }

// ---------------------------------------------------------------- home screen

HeadlessSession* HomeSession(benchmark::State& st) {
  HeadlessSession* s = SessionFor(st, "home");
  if (!s) return nullptr;
  GameMng* g = GameMng::instance.get();
  if (!g || !g->beginView || !g->beginView->activeInHierarchy()) {
    st.SkipWithError("the home screen is not showing");
    return nullptr;
  }
  // Let the opening animations finish: the figure is for the screen at rest.
  s->Command("settle 10");
  return s;
}

void BM_HomeScreenFrame_Update(benchmark::State& st) {
  HeadlessSession* s = HomeSession(st);
  if (!s) return;
  Engine& e = s->engine();
  for (auto _ : st) e.Frame(kFrame);
}

void BM_HomeScreenFrame_RenderHeadlessSoftware(benchmark::State& st) {
  HeadlessSession* s = HomeSession(st);
  if (!s) return;
  Engine& e = s->engine();
  e.Frame(kFrame);
  for (auto _ : st) e.Render();
}

// ---------------------------------------------------------------- spinning hint

// A frame of the double piece's spinning hint at the rate the window draws
// it (a twentieth of a second of spin per frame): update and drawing.
void BM_HintFrame_RenderHeadlessSoftware(benchmark::State& st) {
  HeadlessSession* s = SessionFor(st, "hint");
  if (!s) return;
  // The benchmark runs this more than once on the same session.
  GameMng* g = GameMng::instance.get();
  const bool playing = g && g->IsGaming();
  for (const char* c : {"press UIBeginViewStartGameAction 0", "settle 10", "set piece double 2 3", "settle 10"}) {
    if (playing && std::string(c).rfind("press", 0) == 0) continue;
    if (json r = s->Command(c); !Ok(r)) {
      st.SkipWithError((std::string(c) + ": " + r.value("error", std::string("?"))).c_str());
      return;
    }
  }
  Engine& e = s->engine();
  if (!e.FrameDemand().ambient) {
    st.SkipWithError("the hint does not spin on screen");
    return;
  }
  std::int64_t drawn = 0;
  for (auto _ : st) {
    e.Frame(1.0 / 20);
    drawn += e.Render() ? 1 : 0;
  }
  // Frames whose picture changed: the figure is for those.
  st.counters["drawn"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}

// ---------------------------------------------------------------- busiest frame

// Every cell is filled but the middle one, (0, 0), and no group of three
// exists yet. A FOUR dropped there joins the FOUR pair below, (0,-1) (0,-2),
// and becomes FIVE; that joins the FIVE pair above, the SIX it makes the SIX
// pair on the right, and the SEVEN the SEVEN pair on the left, which explodes
// around (0, 0): three merges with their connectors and an explosion. Cells
// in cell-list order (index x * 5 + y + 12: column by column, each from the
// bottom row up); the fillers are checkerboards, so they never group.
//
//   y= 2:  1 2 5 3 1
//   y= 1:  2 1 5 1 3
//   y= 0:  7 7 . 6 6
//   y=-1:  3 1 4 2 3
//   y=-2:  1 3 4 3 2
constexpr const char* kBusyBoard = "set board 1 3 7 2 1  3 1 7 1 2  4 4 0 5 5  3 2 6 1 3  2 3 6 3 1";
constexpr const char* kBusyPiece = "set piece single 4";
constexpr int kBusyMerges = 4;  // the explosion counts as the fourth
constexpr int kBusyDropCell = 12;

// The live connectors (or explosion effects) anywhere in the scene.
void CollectFx(const Object& o, bool connectors, std::set<const Object*>& out) {
  if (o.destroyed()) return;
  if (connectors ? o.GetComponent<CombineAnim>() != nullptr : o.GetComponent<ExplodeAnim>() != nullptr) out.insert(&o);
  for (auto& ch : o.children()) CollectFx(*ch, connectors, out);
}

// Counts the effects of one kind that a drop places: those alive in a frame
// that were not alive in the frame before.
struct FxCounter {
  bool connectors;
  std::set<const Object*> last;
  int placed = 0;
  void Sample(const Object& root) {
    std::set<const Object*> now;
    CollectFx(root, connectors, now);
    for (const Object* o : now) placed += last.count(o) ? 0 : 1;
    last = std::move(now);
  }
};

json Rect(HeadlessSession& s, const std::string& what, std::string* error) {
  json r = s.Command("locate " + what);
  if (!Ok(r)) *error = "locate " + what + ": " + r.value("error", std::string("?"));
  return r;
}

// Runs frames until no drop is being resolved; false after a minute of game time.
bool FinishResolution(Engine& e) {
  for (int i = 0; i < 60 * 60; ++i) {
    GameMng* g = GameMng::instance.get();
    if (!g || !g->resolving()) return true;
    e.Frame(kFrame);
  }
  return false;
}

bool Press(HeadlessSession& s, const std::string& what, std::string* error) {
  json r = s.Command("press " + what);
  if (!Ok(r)) *error = "press " + what + ": " + r.value("error", std::string("?"));
  return Ok(r);
}

// Score and merge count just before a drop.
struct Baseline {
  int score = 0;
  int merged = 0;
};

// Starts the busy drop with a real drag; false with the reason on failure.
bool StartBusyDrop(HeadlessSession& s, std::string* error, Baseline* before = nullptr) {
  Engine& e = s.engine();
  if (!FinishResolution(e)) {
    *error = "the last drop was still resolving after a minute of game time";
    return false;
  }
  GameMng* g = GameMng::instance.get();
  if (!g) {
    *error = "no game controller";
    return false;
  }
  // Every drop is played in the same setting: a new game before the tenth
  // merge, since from then on the bonus button is offered and keeps its own
  // animation running on top.
  if (g->IsGaming() && g->merged + kBusyMerges >= 10) {
    if (!Press(s, "UIGamingViewPauseAction", error) || !Press(s, "PauseViewHomeAction", error)) return false;
  }
  if (!g->IsGaming()) {
    if (!Press(s, "UIBeginViewStartGameAction 0", error)) return false;
    s.Command("frames 30");  // the game screen's opening moves
    g = GameMng::instance.get();
    if (!g || !g->IsGaming()) {
      *error = "the game did not start";
      return false;
    }
  }
  for (const char* c : {kBusyBoard, kBusyPiece}) {
    json r = s.Command(c);
    if (!Ok(r)) {
      *error = std::string(c) + ": " + r.value("error", std::string("?"));
      return false;
    }
  }
  if (before) *before = {g->score, g->merged};
  const json from = Rect(s, "piece", error);
  if (!error->empty()) return false;
  const json to = Rect(s, "cell:0,0", error);
  if (!error->empty()) return false;
  auto cx = [](const json& r) { return r["x"].get<double>() + r["w"].get<double>() / 2; };
  auto cy = [](const json& r) { return r["y"].get<double>() + r["h"].get<double>() / 2; };
  // A dragged piece rides 1.8 world units above the finger; a cell's hit
  // square is 0.9 units wide, which gives the pixels per unit. So the finger
  // is released that far below the cell's centre.
  const double lift = 1.8 * to["w"].get<double>() / 0.9;
  const std::string drag = "drag " + std::to_string(cx(from)) + " " + std::to_string(cy(from)) + " " +
                           std::to_string(cx(to)) + " " + std::to_string(cy(to) + lift) + " 8";
  if (json r = s.Command(drag); !Ok(r)) {
    *error = drag + ": " + r.value("error", std::string("?"));
    return false;
  }
  g = GameMng::instance.get();
  if (!g || !g->resolving()) {
    *error = "the drop did not start a resolution (was the piece released over the empty middle cell?)";
    return false;
  }
  return true;
}

struct BusyCheck {
  int frames = 0;
  int merges = 0;
  int connectors = 0;
  int effects = 0;
  int points = 0;
};

// Plays one busy drop to its end, untimed, and checks that it is the chain
// and explosion it is meant to be.
bool CheckBusyDrop(HeadlessSession& s, BusyCheck& out, std::string* error) {
  Baseline before;
  if (!StartBusyDrop(s, error, &before)) return false;
  Engine& e = s.engine();
  FxCounter connectors{true, {}}, effects{false, {}};
  connectors.Sample(e.scene().root());
  GameMng* g = GameMng::instance.get();
  while (g && g->resolving()) {
    e.Frame(kFrame);
    ++out.frames;
    connectors.Sample(e.scene().root());
    effects.Sample(e.scene().root());
    if (out.frames > 60 * 60) {
      *error = "the busy drop was still resolving after a minute of game time";
      return false;
    }
    g = GameMng::instance.get();
  }
  if (!g) {
    *error = "the game controller went away";
    return false;
  }
  out.merges = g->merged - before.merged;
  out.connectors = connectors.placed;
  out.effects = effects.placed;
  out.points = g->score - before.score;
  if (g->cubeList.size() != 25 || !g->cubeList[kBusyDropCell] ||
      g->cubeList[kBusyDropCell]->type != Common::CUBE_TYPE::ZERO || out.merges != kBusyMerges || out.effects == 0 ||
      out.connectors == 0) {
    *error = "the busy drop did not chain three merges with connectors into an explosion (" +
             std::to_string(out.merges) + " merges, " + std::to_string(out.connectors) + " connectors, " +
             std::to_string(out.effects) + " effects)";
    return false;
  }
  return true;
}

// CPU time of this thread: a frame's cost without the waits of a busy machine.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Plays one busy drop to its end. Each frame is updated and, with kRender,
// drawn; `timed` (a frame number, or -1 for every frame) is where the cost of
// the update, or of the drawing, is taken, by `onTimed(frame, seconds)`.
// `between(false)` runs just before the timed part and `between(true)` just
// after it (the benchmark resumes and pauses its own timer there). False with
// the reason on failure.
template <bool kRender, class Timed, class Between>
bool PlayBusyDrop(HeadlessSession& s, int timed, Timed onTimed, Between between, std::string* error) {
  if (!StartBusyDrop(s, error)) return false;
  Engine& e = s.engine();
  for (int frame = 0;; ++frame) {
    GameMng* g = GameMng::instance.get();
    if (!g || !g->resolving()) return true;
    if (frame > 60 * 60) {
      *error = "the busy drop was still resolving after a minute of game time";
      return false;
    }
    const bool measured = timed < 0 || frame == timed;
    if constexpr (kRender) e.Frame(kFrame);
    if (measured) between(false);
    const double t0 = measured ? ThreadSeconds() : 0;
    if constexpr (kRender) e.Render();
    else e.Frame(kFrame);
    if (measured) {
      const double spent = ThreadSeconds() - t0;
      between(true);
      onTimed(frame, spent);
    }
  }
}

// The costliest frame of the busy drop, by number (the drop is the same every
// time, so the same frame is the busiest), from a few drops after one to warm up.
template <bool kRender>
std::optional<tessoro::bench::Busiest> FindBusiest(HeadlessSession& s, std::string* error) {
  constexpr int kDrops = 5;
  std::vector<std::vector<double>> costs;  // [frame][drop]
  for (int drop = 0; drop <= kDrops; ++drop) {
    auto keep = [&](int frame, double seconds) {
      if (drop == 0) return;
      if (static_cast<std::size_t>(frame) >= costs.size()) costs.resize(static_cast<std::size_t>(frame) + 1);
      costs[static_cast<std::size_t>(frame)].push_back(seconds);
    };
    if (!PlayBusyDrop<kRender>(s, -1, keep, [](bool) {}, error)) return std::nullopt;
  }
  return tessoro::bench::BusiestOf(std::move(costs), error);
}

// Each iteration is one busy drop, set up and played untimed but for its
// busiest frame, whose update (or drawing) is the figure.
template <bool kRender>
void BusiestFrame(benchmark::State& st, const char* family) {
  HeadlessSession* s = SessionFor(st, family);
  if (!s) return;
  BusyCheck c;
  std::string error;
  if (!CheckBusyDrop(*s, c, &error)) {
    st.SkipWithError(error.c_str());
    return;
  }
  const auto found = FindBusiest<kRender>(*s, &error);
  if (!found) {
    st.SkipWithError(error.c_str());
    return;
  }
  const tessoro::bench::Busiest b = *found;
  for (auto _ : st) {
    st.PauseTiming();
    auto between = [&](bool after) {
      if (after) st.PauseTiming();
      else st.ResumeTiming();
    };
    const bool played = PlayBusyDrop<kRender>(*s, b.frame, [](int, double) {}, between, &error);
    st.ResumeTiming();
    if (!played) {
      st.SkipWithError(error.c_str());
      break;
    }
  }
  st.counters["busiest_frame"] = b.frame;
  st.counters["frames_per_drop"] = c.frames;
  st.counters["mean_frame_us"] = b.meanSeconds * 1e6;
  st.counters["merges"] = c.merges;
  st.counters["connectors"] = c.connectors;
  st.counters["effects"] = c.effects;
  st.counters["points"] = c.points;
}

void BM_BusiestFrame_Update(benchmark::State& st) { BusiestFrame<false>(st, "busy-update"); }
void BM_BusiestFrame_RenderHeadlessSoftware(benchmark::State& st) { BusiestFrame<true>(st, "busy-render"); }

}  // namespace

int main(int argc, char** argv) {
  // No window and no sound device, whatever the shell has set.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  benchmark::RegisterBenchmark("BM_HomeScreenFrame_Update", BM_HomeScreenFrame_Update)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_HomeScreenFrame_RenderHeadlessSoftware", BM_HomeScreenFrame_RenderHeadlessSoftware)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_HintFrame_RenderHeadlessSoftware", BM_HintFrame_RenderHeadlessSoftware)
      ->Unit(benchmark::kMicrosecond);
  // One iteration is a whole drop played through, so a fixed, modest count.
  benchmark::RegisterBenchmark("BM_BusiestFrame_Update", BM_BusiestFrame_Update)
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(20);
  benchmark::RegisterBenchmark("BM_BusiestFrame_RenderHeadlessSoftware", BM_BusiestFrame_RenderHeadlessSoftware)
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(5);
  benchmark::RegisterBenchmark("BM_ResolutionLogic", BM_ResolutionLogic);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DropSession();
  return 0;
}
