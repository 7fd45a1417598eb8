// Frame costs of the real game on the headless backend (SDL's software
// renderer on a surface): the home screen at rest, and the busiest stretch of
// play, a drop whose chain merges twice with connectors and ends in an
// explosion. Update (Engine::Frame) and drawing (Engine::Render) are timed
// apart, in CPU time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "app/headless.h"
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

void BM_HomeScreenFrame_Render(benchmark::State& st) {
  HeadlessSession* s = HomeSession(st);
  if (!s) return;
  Engine& e = s->engine();
  e.Frame(kFrame);
  for (auto _ : st) e.Render();
}

// ---------------------------------------------------------------- busiest frame

// Every cell is filled but the middle one, (0, 0), and no group of three
// exists yet. A SIX dropped there joins the SIX pairs below, (0,-1) (0,-2),
// and to the right, (1,0) (2,0): four connectors, and the cell becomes SEVEN.
// That SEVEN joins the SEVEN pair on the left, (-1,0) (-2,0): two more
// connectors, then the explosion around (0, 0). Cells in cell-list order
// (index x * 5 + y + 12: column by column, each from the bottom row up).
//
//   y= 2:  1 2 4 5 2
//   y= 1:  3 2 3 1 3
//   y= 0:  7 7 . 6 6
//   y=-1:  5 1 6 4 5
//   y=-2:  2 3 6 2 1
//
// The SIX pairs and the SEVEN pair all reach the centre through its straight
// neighbours, which the merges empty before the explosion; so the blast finds
// six tiles (the centre and its five other neighbours). A drop-started
// explosion can never find all nine: the group of SEVENs always includes a
// straight neighbour of the centre, emptied when that merge begins.
constexpr const char* kBusyBoard = "set board 2 5 7 3 1  3 1 7 2 2  6 6 0 3 4  2 4 6 1 5  1 5 6 3 2";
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
  if (g->IsGaming() && g->merged >= 8) {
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
  for (const char* c : {kBusyBoard, "set piece single 6"}) {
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
      g->cubeList[kBusyDropCell]->type != Common::CUBE_TYPE::ZERO || out.merges != 2 || out.effects == 0 ||
      out.connectors == 0) {
    *error = "the busy drop did not chain two merges with connectors into an explosion (" +
             std::to_string(out.merges) + " merges, " + std::to_string(out.connectors) + " connectors, " +
             std::to_string(out.effects) + " effects)";
    return false;
  }
  return true;
}

HeadlessSession* BusySession(benchmark::State& st, const std::string& family) {
  HeadlessSession* s = SessionFor(st, family);
  if (!s) return nullptr;
  BusyCheck c;
  std::string error;
  if (!CheckBusyDrop(*s, c, &error)) {
    st.SkipWithError(error.c_str());
    return nullptr;
  }
  st.counters["frames_per_drop"] = c.frames;
  st.counters["merges"] = c.merges;
  st.counters["connectors"] = c.connectors;
  st.counters["effects"] = c.effects;
  st.counters["points"] = c.points;
  return s;
}

// Each iteration is one frame while the drop resolves; a new drop is set up,
// untimed, whenever the last one has finished. The iteration count is a whole
// number of drops (see main), so every stage of the drop weighs the same.
template <bool kRender>
void BusiestFrame(benchmark::State& st, const char* family) {
  HeadlessSession* s = BusySession(st, family);
  if (!s) return;
  Engine& e = s->engine();
  std::string error;
  int drops = 0;
  for (auto _ : st) {
    GameMng* g = GameMng::instance.get();
    if (!g || !g->resolving()) {
      st.PauseTiming();
      const bool started = StartBusyDrop(*s, &error);
      ++drops;
      st.ResumeTiming();
      if (!started) {
        st.SkipWithError(error.c_str());
        break;
      }
    }
    if constexpr (kRender) {
      st.PauseTiming();
      e.Frame(kFrame);
      st.ResumeTiming();
      e.Render();
    } else {
      e.Frame(kFrame);
    }
  }
  st.counters["drops"] = drops;
}

void BM_BusiestFrame_Update(benchmark::State& st) { BusiestFrame<false>(st, "busy-update"); }
void BM_BusiestFrame_Render(benchmark::State& st) { BusiestFrame<true>(st, "busy-render"); }

// Frames one busy drop resolves in (fixed: the clock steps 1/60 s a frame);
// 0 when the drop cannot be played, and the benchmarks then report why.
int BusyDropFrames() {
  std::string error;
  HeadlessSession* s = SessionFor("probe", &error);
  BusyCheck c;
  const int frames = s && CheckBusyDrop(*s, c, &error) ? c.frames : 0;
  DropSession();
  return frames;
}

// Drops per figure: the update is cheap, so it gets more of them.
constexpr int kUpdateDrops = 20;
constexpr int kRenderDrops = 4;

}  // namespace

int main(int argc, char** argv) {
  // No window and no sound device, whatever the shell has set.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  benchmark::RegisterBenchmark("BM_HomeScreenFrame_Update", BM_HomeScreenFrame_Update)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_HomeScreenFrame_Render", BM_HomeScreenFrame_Render)->Unit(benchmark::kMicrosecond);
  const int busyFrames = BusyDropFrames();
  auto* update = benchmark::RegisterBenchmark("BM_BusiestFrame_Update", BM_BusiestFrame_Update);
  auto* render = benchmark::RegisterBenchmark("BM_BusiestFrame_Render", BM_BusiestFrame_Render);
  update->Unit(benchmark::kMicrosecond);
  render->Unit(benchmark::kMicrosecond);
  if (busyFrames > 0) {
    update->Iterations(busyFrames * kUpdateDrops);
    render->Iterations(busyFrames * kRenderDrops);
  }
  benchmark::RegisterBenchmark("BM_ResolutionLogic", BM_ResolutionLogic);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DropSession();
  return 0;
}
