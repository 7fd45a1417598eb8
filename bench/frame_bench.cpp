// Frame costs of the real game on the headless backend (SDL's software
// renderer on a surface): the home screen at rest, and the busiest stretch of
// play, a drop whose chain merges twice with connectors and ends in an
// explosion. Update (Engine::Frame) and drawing (Engine::Render) are timed
// apart, in CPU time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "app/headless.h"
#include "game/combine_anim.h"
#include "game/game_mng.h"
#include "platform/core/engine.h"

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

void DropSession() {
  gLive.session.reset();
  if (!gLive.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(gLive.dataDir, ec);
  }
  gLive.dataDir.clear();
  gLive.family.clear();
}

// Null (and the benchmark skipped with the reason) when the game cannot start.
HeadlessSession* SessionFor(benchmark::State& st, const std::string& family) {
  if (gLive.session && gLive.family == family) return gLive.session.get();
  DropSession();
  std::string tmpl = (std::filesystem::temp_directory_path() / "tessoro-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    st.SkipWithError("cannot create a temporary data folder");
    return nullptr;
  }
  gLive.dataDir = tmpl;
  Options o;
  o.dataDir = gLive.dataDir;
  o.seed = 1;
  o.seedGiven = true;
  gLive.session = std::make_unique<HeadlessSession>(o);
  gLive.family = family;
  if (!gLive.session->ok()) {
    const std::string why = "the headless game did not start: " + gLive.session->error();
    DropSession();
    st.SkipWithError(why.c_str());
    return nullptr;
  }
  return gLive.session.get();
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
BENCHMARK(BM_HomeScreenFrame_Update)->Unit(benchmark::kMicrosecond);

void BM_HomeScreenFrame_Render(benchmark::State& st) {
  HeadlessSession* s = HomeSession(st);
  if (!s) return;
  Engine& e = s->engine();
  e.Frame(kFrame);
  for (auto _ : st) e.Render();
}
BENCHMARK(BM_HomeScreenFrame_Render)->Unit(benchmark::kMicrosecond);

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

int CountIn(const Object& o, bool connectors) {
  if (o.destroyed()) return 0;
  int n = 0;
  if (connectors ? o.GetComponent<CombineAnim>() != nullptr : o.GetComponent<ExplodeAnim>() != nullptr) ++n;
  for (auto& ch : o.children()) n += CountIn(*ch, connectors);
  return n;
}

json Rect(HeadlessSession& s, const std::string& what, std::string* error) {
  json r = s.Command("locate " + what);
  if (!Ok(r)) *error = "locate " + what + ": " + r.value("error", std::string("?"));
  return r;
}

// Starts the busy drop with a real drag; false with the reason on failure.
bool StartBusyDrop(HeadlessSession& s, std::string* error) {
  GameMng* g = GameMng::instance.get();
  if (!g) {
    *error = "no game controller";
    return false;
  }
  if (!g->IsGaming()) {
    json r = s.Command("press UIBeginViewStartGameAction 0");
    if (!Ok(r)) {
      *error = "start a game: " + r.value("error", std::string("?"));
      return false;
    }
  }
  // Whatever the last drop left moving is finished first.
  if (json r = s.Command("settle 30"); !Ok(r)) {
    *error = "settle: " + r.value("error", std::string("?"));
    return false;
  }
  for (const char* c : {kBusyBoard, "set piece single 6"}) {
    json r = s.Command(c);
    if (!Ok(r)) {
      *error = std::string(c) + ": " + r.value("error", std::string("?"));
      return false;
    }
  }
  const json from = Rect(s, "piece", error);
  if (!error->empty()) return false;
  const json to = Rect(s, "cell:0,0", error);
  if (!error->empty()) return false;
  auto cx = [](const json& r) { return r["x"].get<double>() + r["w"].get<double>() / 2; };
  auto cy = [](const json& r) { return r["y"].get<double>() + r["h"].get<double>() / 2; };
  const std::string drag = "drag " + std::to_string(cx(from)) + " " + std::to_string(cy(from)) + " " +
                           std::to_string(cx(to)) + " " + std::to_string(cy(to)) + " 8";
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
  int connectors = 0;
  int effects = 0;
  int points = 0;
};

// Plays one busy drop to its end, untimed, and checks that it is the chain
// and explosion it is meant to be.
bool CheckBusyDrop(HeadlessSession& s, BusyCheck& out, std::string* error) {
  const int before = GameMng::instance ? GameMng::instance->score : 0;
  if (!StartBusyDrop(s, error)) return false;
  Engine& e = s.engine();
  GameMng* g = GameMng::instance.get();
  while (g && g->resolving()) {
    e.Frame(kFrame);
    ++out.frames;
    out.connectors = std::max(out.connectors, CountIn(e.scene().root(), true));
    out.effects = std::max(out.effects, CountIn(e.scene().root(), false));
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
  out.points = g->score - before;
  if (g->cubeList.size() != 25 || !g->cubeList[kBusyDropCell] ||
      g->cubeList[kBusyDropCell]->type != Common::CUBE_TYPE::ZERO || out.effects == 0 || out.connectors == 0) {
    *error = "the busy drop did not merge with connectors and explode (" + std::to_string(out.connectors) +
             " connectors, " + std::to_string(out.effects) + " effects)";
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
  st.counters["connectors"] = c.connectors;
  st.counters["effects"] = c.effects;
  st.counters["points"] = c.points;
  return s;
}

// Each iteration is one frame while the drop resolves; a new drop is set up,
// untimed, whenever the last one has finished.
template <bool kRender>
void BusiestFrame(benchmark::State& st, const char* family) {
  HeadlessSession* s = BusySession(st, family);
  if (!s) return;
  Engine& e = s->engine();
  std::string error;
  for (auto _ : st) {
    GameMng* g = GameMng::instance.get();
    if (!g || !g->resolving()) {
      st.PauseTiming();
      const bool started = StartBusyDrop(*s, &error);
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
}

void BM_BusiestFrame_Update(benchmark::State& st) { BusiestFrame<false>(st, "busy-update"); }
BENCHMARK(BM_BusiestFrame_Update)->Unit(benchmark::kMicrosecond);

void BM_BusiestFrame_Render(benchmark::State& st) { BusiestFrame<true>(st, "busy-render"); }
BENCHMARK(BM_BusiestFrame_Render)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // No window and no sound device, whatever the shell has set.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DropSession();
  return 0;
}
