// Timed routines: the four waits, nesting, stopping, and routines whose owner
// goes away.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "engine_test_support.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace tessoro::platform {
namespace {

using testing::Config;
using testing::ScratchDir;

constexpr double kFrame = 1.0 / 60;
// Stands for "has not resumed" in the resumedAt variables, and in the tables for the expected
// result of a wait that does not end.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// An engine in a scratch data directory.
struct Rig {
  // Declared before engine, whose Config needs the path, and therefore destroyed after it.
  ScratchDir dir;
  Engine engine{Config(dir.path())};
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
  // Reads 0 before the first frame and 1 during it, so a number noted by a routine is the count of
  // frames begun so far.
  std::uint64_t frame() { return engine.clock().frame; }
};

class Host : public Component {
 public:
  std::function<void(Host&)> onUpdate;
  // The id StopsItself passes to StopRoutine. It is filled in when StartRoutine returns, after the
  // first stretch, so the routine can read it from its first resumption on.
  RoutineId saved = 0;
  void Update() override {
    if (onUpdate) onUpdate(*this);
  }
};

Host& MakeHost(Engine& e, const std::string& name) { return e.scene().CreateObject(name).AddComponent<Host>(); }

// Clears a flag when the routine's frame is freed.
struct Alive {
  bool* flag;
  // Made as a local of the coroutine, so the flag falls whether the body ends by itself or the
  // suspended routine is destroyed.
  explicit Alive(bool* f) : flag(f) { *flag = true; }
  ~Alive() { *flag = false; }
};

using Journal = std::vector<std::string>;

// Notes before it waits, so the list opens with the frame in which the routine was started.
Routine NoteFrames(Engine* e, std::vector<std::uint64_t>* at) {
  for (;;) {
    at->push_back(e->clock().frame);
    co_await NextFrame{};
  }
}

// Counts after the wait, so the first stretch sets the alive flag and leaves the count at 0.
Routine CountResumes(int* resumes, bool* alive) {
  Alive a(alive);
  for (;;) {
    co_await NextFrame{};
    ++*resumes;
  }
}

enum class Clocked { Game, Real };

Routine WaitThenNote(Clocked kind, double seconds, Engine* e, std::uint64_t* resumedAt) {
  if (kind == Clocked::Game) co_await WaitSeconds{seconds};
  else co_await WaitRealSeconds{seconds};
  *resumedAt = e->clock().frame;
}

// The predicate is taken by value and so lives in the coroutine's own frame; a reference to the
// caller's temporary would dangle once the starting statement is over.
Routine UntilThenNote(std::function<bool()> pred, Engine* e, std::uint64_t* resumedAt) {
  co_await WaitUntil{std::move(pred)};
  *resumedAt = e->clock().frame;
}

// Runs frames until the routine notes its resumption or the limit passes.
std::uint64_t FramesUntil(Rig& rig, const std::uint64_t& resumedAt, int limit, double dt) {
  // resumedAt is a reference to the variable the routine writes, so the loop sees the change after
  // the frame that made it and stops. A routine started after 7 frames and resumed in frame 37
  // gives 30.
  const std::uint64_t start = rig.frame();
  for (int i = 0; i < limit && resumedAt == kNever; ++i) rig.engine.Frame(dt);
  return resumedAt == kNever ? kNever : resumedAt - start;
}

TEST(EngineRoutine, NextFrameResumesOnceInEachFollowingFrame) {
  Rig rig;
  Host& h = MakeHost(rig.engine, "H");
  std::vector<std::uint64_t> early;
  h.StartRoutine(NoteFrames(&rig.engine, &early));
  // The 0 is written during StartRoutine itself, before a frame has run.
  EXPECT_EQ(early, (std::vector<std::uint64_t>{0}));
  rig.Frames(3);
  EXPECT_EQ(early, (std::vector<std::uint64_t>{0, 1, 2, 3}));

  // Started from Update: the first stretch runs in that frame, the next one a frame later.
  std::vector<std::uint64_t> late;
  h.onUpdate = [&](Host& self) {
    if (self.engine().clock().frame == 5) self.StartRoutine(NoteFrames(&self.engine(), &late));
  };
  rig.Frames(3);
  // Frames 4, 5 and 6 ran: the start falls in 5 and the one resumption in 6.
  EXPECT_EQ(late, (std::vector<std::uint64_t>{5, 6}));
}

TEST(EngineRoutine, WaitSecondsCountsGameTimeInSixtiethFrames) {
  struct Case {
    int startAfter;  // frames run before the routine starts
    double seconds;
    std::uint64_t frames;  // frames until it resumes
  };
  // 1/60 has no exact binary form, so the game time summed up after 1, 7 or 59 frames can carry a
  // different rounding error; half a second must be 30 frames from each of them. A wait of 0 s
  // still costs one frame.
  const Case cases[] = {
      {0, 0.5, 30}, {1, 0.5, 30}, {7, 0.5, 30},  {59, 0.5, 30},   {30, 1.0, 60},
      {100, 2.0, 120}, {3, kFrame, 1}, {0, 0.25, 15}, {12, 0.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.seconds << " s after " << c.startAfter << " frames");
    Rig rig;
    Host& h = MakeHost(rig.engine, "H");
    rig.Frames(c.startAfter);
    std::uint64_t resumedAt = kNever;
    h.StartRoutine(WaitThenNote(Clocked::Game, c.seconds, &rig.engine, &resumedAt));
    // The limit of 400 lies well above the longest wait here, 120 frames, so a wait that hangs
    // ends in kNever and a failed check.
    EXPECT_EQ(FramesUntil(rig, resumedAt, 400, kFrame), c.frames);
  }
}

Routine Ticks(int count, int* ticked) {
  for (int i = 0; i < count; ++i) {
    // Each wait begins where the one before it resumed, so any lateness adds up.
    co_await WaitSeconds{1};
    ++*ticked;
  }
}

TEST(EngineRoutine, OneSecondTicksKeepPaceWithTheFrames) {
  // A two-minute clock of one-second waits must not fall behind at 60 fps.
  Rig rig;
  Host& h = MakeHost(rig.engine, "H");
  int ticked = 0;
  h.StartRoutine(Ticks(120, &ticked));
  // 7200 frames leave no slack: with one extra frame per tick, 61 instead of 60, the count would
  // stop at 118.
  rig.Frames(60 * 120);
  EXPECT_EQ(ticked, 120) << "after " << rig.engine.clock().gameTime << " s of game time";
}

TEST(EngineRoutine, GameWaitsFollowTheTimeScaleAndRealWaitsDoNot) {
  struct Case {
    double timeScale;
    Clocked kind;
    std::uint64_t frames;  // of 1/8 s each, for a wait of 0.5 s
  };
  // A frame adds 0.125 times the scale to game time: 0.0625 at half speed, so 0.5 s takes 8
  // frames, and 0.25 at double speed, so it takes 2. At scale 0 game time stands still and the
  // wait does not end. These steps are exact in binary, so rounding plays no part.
  const Case cases[] = {
      {1, Clocked::Game, 4}, {1, Clocked::Real, 4},      {0.5, Clocked::Game, 8},
      {0.5, Clocked::Real, 4}, {2, Clocked::Game, 2},    {2, Clocked::Real, 4},
      {0, Clocked::Game, kNever}, {0, Clocked::Real, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.timeScale << (c.kind == Clocked::Game ? " game" : " real"));
    Rig rig;
    Host& h = MakeHost(rig.engine, "H");
    rig.engine.clock().timeScale = c.timeScale;
    rig.Frames(1, 0.125);
    std::uint64_t resumedAt = kNever;
    h.StartRoutine(WaitThenNote(c.kind, 0.5, &rig.engine, &resumedAt));
    EXPECT_EQ(FramesUntil(rig, resumedAt, 50, 0.125), c.frames);
  }
}

TEST(EngineRoutine, WaitUntilTestsItsConditionOncePerFrameAfterUpdate) {
  Rig rig;
  Host& h = MakeHost(rig.engine, "H");
  int calls = 0;
  bool ready = false;
  std::uint64_t resumedAt = kNever;
  h.StartRoutine(UntilThenNote(
      [&] {
        ++calls;
        return ready;
      },
      &rig.engine, &resumedAt));
  EXPECT_EQ(calls, 0);  // not in the stretch that set it up
  rig.Frames(4);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(resumedAt, kNever);

  // Set during Update: seen in the same frame.
  h.onUpdate = [&](Host& self) {
    // Frames 5 to 9 follow. The condition fails in 5 and 6 and holds in 7, which makes 7 calls in
    // total; afterwards the routine is finished and the condition is not asked again.
    if (self.engine().clock().frame == 7) ready = true;
  };
  rig.Frames(5);
  EXPECT_EQ(resumedAt, 7u);
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(h.RoutineCount(), 0u);
}

Routine Inner(Engine* e, Journal* j) {
  j->push_back("inner first @" + std::to_string(e->clock().frame));
  co_await NextFrame{};
  j->push_back("inner second @" + std::to_string(e->clock().frame));
}

Routine Outer(Host* owner, Engine* e, Journal* j) {
  j->push_back("outer first @" + std::to_string(e->clock().frame));
  co_await NextFrame{};
  // Runs Inner up to its first wait before returning, which is why "inner first" lands ahead of
  // "outer after start" in the journal.
  owner->StartRoutine(Inner(e, j));
  j->push_back("outer after start @" + std::to_string(e->clock().frame));
  co_await NextFrame{};
  j->push_back("outer last @" + std::to_string(e->clock().frame));
}

TEST(EngineRoutine, WaitUntilTickedResumesInTheFrameWhoseUpdateMadeItsConditionTrue) {
  Rig rig;
  Host& h = MakeHost(rig.engine, "H");
  bool flag = false;
  std::uint64_t at = kNever;
  // The lambda has no captures and gets its pointers as parameters, which are copied into the
  // coroutine's frame. Captures would live in the lambda object, and that temporary is gone at the
  // end of this statement.
  h.StartRoutine([](bool* f, Engine* e, std::uint64_t* a) -> Routine {
    co_await WaitUntilTicked{[f] { return *f; }};
    *a = e->clock().frame;
  }(&flag, &rig.engine, &at));
  rig.Frames(3);
  EXPECT_EQ(at, kNever);
  EXPECT_FALSE(rig.engine.NeedsFrame()) << "the wait asks for frames of its own";
  h.onUpdate = [&flag](Host&) { flag = true; };
  rig.Frames(1);
  EXPECT_EQ(at, rig.frame()) << "not resumed in the frame that set its flag";
}

TEST(EngineRoutine, ARoutineStartedFromARoutineRunsAtOnceThenWaitsItsOwnFrame) {
  struct Case {
    const char* name;
    bool sameComponent;
    Journal frame2;  // the order in frame 2 follows the tree
  };
  const Case cases[] = {
      {"on the same component", true, {"outer last @2", "inner second @2"}},
      // The later component is already in the frame's list (it runs a routine
      // of its own), so the new routine sits where it could be resumed at once.
      {"on a later component", false, {"outer last @2", "inner second @2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Host& a = MakeHost(rig.engine, "A");
    Host& b = MakeHost(rig.engine, "B");
    int bFrames = 0;
    bool bAlive = false;
    b.StartRoutine(CountResumes(&bFrames, &bAlive));
    Journal j;
    a.StartRoutine(Outer(c.sameComponent ? &a : &b, &rig.engine, &j));
    EXPECT_EQ(j, (Journal{"outer first @0"}));
    rig.Frames(1);
    EXPECT_EQ(j, (Journal{"outer first @0", "inner first @1", "outer after start @1"}));
    j.clear();
    rig.Frames(1);
    // Inner began its wait in frame 1, so it is resumed in frame 2, behind Outer, whether it
    // belongs to a or to b.
    EXPECT_EQ(j, c.frame2);
    j.clear();
    rig.Frames(2);
    EXPECT_EQ(j, Journal{});
    EXPECT_EQ(a.RoutineCount(), 0u);
    EXPECT_EQ(b.RoutineCount(), 1u);
    // One resumption for each of the four frames run: the nested start cost b's own routine
    // nothing.
    EXPECT_EQ(bFrames, 4);
  }
}

Routine StopsItself(Host* h, int* resumes, bool* reachedEnd, bool* alive) {
  Alive a(alive);
  co_await NextFrame{};
  ++*resumes;
  // A coroutine may be destroyed only while it is suspended, so its frame must not be freed inside
  // this call. The body goes on to the next co_await and is not resumed from there.
  h->StopRoutine(h->saved);
  co_await NextFrame{};
  *reachedEnd = true;
}

// Takes a pointer to the id because the victim is started later, when its id first exists; the
// value is read after the wait.
Routine StopsAnother(Host* h, RoutineId* victim) {
  co_await NextFrame{};
  h->StopRoutine(*victim);
}

TEST(EngineRoutine, StopRoutineFromInsideItselfEndsItAndSparesItsNeighbours) {
  Rig rig;
  Host& h = MakeHost(rig.engine, "H");
  int resumes = 0;
  bool reachedEnd = false, alive = false;
  h.saved = h.StartRoutine(StopsItself(&h, &resumes, &reachedEnd, &alive));
  int neighbour = 0;
  bool neighbourAlive = false;
  const RoutineId n = h.StartRoutine(CountResumes(&neighbour, &neighbourAlive));
  rig.Frames(4);
  EXPECT_EQ(resumes, 1);
  EXPECT_FALSE(reachedEnd);
  EXPECT_FALSE(alive) << "the stopped routine was never freed";
  EXPECT_FALSE(h.RoutineRunning(h.saved));
  EXPECT_TRUE(h.RoutineRunning(n));
  EXPECT_EQ(neighbour, 4) << "a neighbour lost a frame when the routine before it stopped itself";
  EXPECT_EQ(h.RoutineCount(), 1u);
}

TEST(EngineRoutine, ARoutineStoppedByAnEarlierOneDoesNotRunInThatFrame) {
  Rig rig;
  Host& h = MakeHost(rig.engine, "H");
  RoutineId victim = 0;
  // Started first, so it is resumed ahead of the victim in frame 1.
  h.StartRoutine(StopsAnother(&h, &victim));
  int resumes = 0;
  bool alive = false;
  victim = h.StartRoutine(CountResumes(&resumes, &alive));
  rig.Frames(3);
  // The victim was still waiting for its turn in frame 1 when it was stopped, so it did not get
  // past its first wait.
  EXPECT_EQ(resumes, 0);
  EXPECT_FALSE(alive);
  // The stopper has run to its end as well, so nothing is left.
  EXPECT_EQ(h.RoutineCount(), 0u);
}

Routine DestroysItsOwnObject(Host* h, int* resumes, bool* alive) {
  Alive a(alive);
  for (;;) {
    co_await NextFrame{};
    ++*resumes;
    // Happens at the third resumption, in frame 3. Destruction is deferred to the end of the
    // frame, so the object still exists while this turn runs on to its wait.
    if (*resumes == 3) h->scene().Destroy(&h->object());
  }
}

Routine DestroysAt(Engine* e, Object* victim, std::uint64_t frame) {
  for (;;) {
    co_await NextFrame{};
    // The exact comparison makes this happen once; victim is a raw pointer and dangles after that
    // frame.
    if (e->clock().frame == frame) e->scene().Destroy(victim);
  }
}

TEST(EngineRoutine, ARoutineWhoseOwnerIsDestroyedNeverResumes) {
  enum class How { BetweenFrames, FromItsUpdate, FromAnEarlierRoutine, ByItself, ComponentOnly };
  struct Case {
    const char* name;
    How how;
  };
  const Case cases[] = {
      {"between frames", How::BetweenFrames},
      {"from its own Update in that frame", How::FromItsUpdate},
      {"by an earlier routine in the same pass", How::FromAnEarlierRoutine},
      {"by the routine itself", How::ByItself},
      {"only the component", How::ComponentOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Created before the owner, so its routine comes earlier in the pass of frame 4.
    Host& killer = MakeHost(rig.engine, "Killer");
    Host& h = MakeHost(rig.engine, "Owner");
    int resumes = 0;
    bool alive = false;
    if (c.how == How::ByItself) h.StartRoutine(DestroysItsOwnObject(&h, &resumes, &alive));
    else h.StartRoutine(CountResumes(&resumes, &alive));
    if (c.how == How::FromItsUpdate)
      h.onUpdate = [](Host& self) {
        // Update precedes the routine pass, so in frame 4 the routine has lost its owner before
        // its turn.
        if (self.engine().clock().frame == 4) self.scene().Destroy(&self.object());
      };
    if (c.how == How::FromAnEarlierRoutine) killer.StartRoutine(DestroysAt(&rig.engine, &h.object(), 4));
    rig.Frames(3);
    // Frames 1 to 3 resume it in all five cases; in "by the routine itself" the third resumption
    // is also the one that destroys the object.
    EXPECT_EQ(resumes, 3);
    if (c.how == How::BetweenFrames) rig.engine.scene().Destroy(&h.object());
    if (c.how == How::ComponentOnly) rig.engine.scene().Destroy(&h);
    rig.Frames(1);
    EXPECT_EQ(resumes, 3);
    EXPECT_FALSE(alive) << "the routine's frame outlived its owner's frame of destruction";
    rig.Frames(3);
    EXPECT_EQ(resumes, 3);
  }
}

Routine EndsAtOnce(Journal* j) {
  j->push_back("ran");
  co_return;
}

Routine NotesThenWaits(Journal* j) {
  j->push_back("first stretch");
  co_await WaitSeconds{10};
  j->push_back("after the wait");
}

TEST(EngineRoutine, StartRoutineRunsTheFirstStretchAtOnce) {
  Rig rig;
  Host& h = MakeHost(rig.engine, "H");
  Journal j;
  const RoutineId waits = h.StartRoutine(NotesThenWaits(&j));
  EXPECT_EQ(j, (Journal{"first stretch"}));
  EXPECT_NE(waits, 0u);
  EXPECT_TRUE(h.RoutineRunning(waits));

  j.clear();
  const RoutineId ends = h.StartRoutine(EndsAtOnce(&j));
  EXPECT_EQ(j, (Journal{"ran"}));
  // A routine that has already ended still gets an id of its own; 0 means that nothing was
  // started, as at the end of this test.
  EXPECT_NE(ends, 0u);
  EXPECT_NE(ends, waits);
  EXPECT_FALSE(h.RoutineRunning(ends));
  rig.Frames(1);
  EXPECT_EQ(h.RoutineCount(), 1u);

  // An inactive owner runs nothing.
  j.clear();
  h.object().SetActive(false);
  // The call creates the coroutine, but its body waits for StartRoutine to run it, so the journal
  // stays empty when the start is refused.
  EXPECT_EQ(h.StartRoutine(EndsAtOnce(&j)), 0u);
  EXPECT_EQ(j, Journal{});
}

// Loops on one sort of wait, so the routine is still waiting whenever the engine is asked. Kind 3
// takes the default branch.
Routine WaitsOn(int kind) {
  for (;;) {
    switch (kind) {
      case 0: co_await NextFrame{}; break;
      case 1: co_await WaitUntil{[] { return false; }}; break;
      case 2: co_await WaitSeconds{2}; break;
      case 4: co_await WaitUntilTicked{[] { return false; }}; break;
      default: co_await WaitRealSeconds{1.5}; break;
    }
  }
}

TEST(EngineRoutine, TheIdleLoopSeesWhatRoutinesWaitFor) {
  struct Case {
    const char* name;
    int kind;
    double timeScale;
    bool needsFrame;
    double wake;  // seconds until a wake-up is due; < 0: not checked
  };
  // Waits that end at a known time need no frames until then and give a wake-up time instead. That
  // time is in real seconds: two game seconds at half speed are 4 away.
  const Case cases[] = {
      {"next frame", 0, 1, true, -1},
      {"condition", 1, 1, true, -1},
      {"two game seconds", 2, 1, false, 2},
      {"two game seconds at half speed", 2, 0.5, false, 4},
      {"one and a half real seconds", 3, 0.5, false, 1.5},
      {"a condition tested only when something else ticks", 4, 1, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Host& h = MakeHost(rig.engine, "H");
    rig.engine.clock().timeScale = c.timeScale;
    rig.Frames(1, 0.125);  // runs the starts, so only the routine keeps the loop awake
    // Makes sure that a demand seen after StartRoutine comes from the routine.
    EXPECT_FALSE(rig.engine.NeedsFrame());
    h.StartRoutine(WaitsOn(c.kind));
    EXPECT_EQ(rig.engine.NeedsFrame(), c.needsFrame);
    if (c.wake >= 0) {
      EXPECT_NEAR(rig.engine.SecondsUntilWake(), c.wake, 1e-9);
      rig.Frames(2, 0.125);
      // The two frames pass 0.25 real seconds. At half speed game time moves by 0.125, so 1.875
      // game seconds remain, which are 3.75 real ones: 4 - 0.25.
      EXPECT_NEAR(rig.engine.SecondsUntilWake(), c.wake - 0.25, 1e-9);
    }
  }
}

}  // namespace
}  // namespace tessoro::platform
