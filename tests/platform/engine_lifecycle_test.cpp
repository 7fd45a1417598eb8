// Component lifecycle: the order of the engine calls, activation, deferred
// destruction, paths and re-parenting.

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "engine_test_support.h"
#include "platform/ui/input.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"
#include "platform/ui/canvas.h"

namespace tessoro::platform {
namespace {

using testing::Config;
using testing::ScratchDir;

constexpr double kFrame = 1.0 / 60;

// Points at the running fixture's journal and is null outside a test of that fixture. Being
// global, it also collects the calls of probes in an Engine that a test builds for itself, so
// those tests read them through the same Take().
std::vector<std::string>* g_journal = nullptr;

// Writes every engine call it gets into the journal as "tag.Call".
class Probe : public Component {
 public:
  explicit Probe(std::string tag = "?") : tag_(std::move(tag)) {}
  // Runs after Update has been noted, so whatever it triggers stands behind this probe's own
  // "Update" entry in the journal.
  std::function<void(Probe&)> onUpdate;
  // Handed out by PointerMask. It stays 0 unless a test sets it, as the frame order test does to
  // get its click.
  int mask = 0;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  int PointerMask() const override { return mask; }
  void OnPointerClick() override { Note("Click"); }

  void Note(const std::string& what) const {
    // The pointer is null once the fixture's destructor body has run, so a call that comes while
    // its engine_ member is torn down is dropped.
    if (g_journal) g_journal->push_back(tag_ + "." + what);
  }

 private:
  std::string tag_;
};

// Waits before it counts, so the first stretch, which StartRoutine runs at once, adds nothing and
// the count equals the number of frames in which the routine was resumed. The int must outlive the
// routine's last resumption.
Routine CountFrames(int* count) {
  for (;;) {
    co_await NextFrame{};
    ++*count;
  }
}

// Writes the routine's turn into the probe's journal, which lets a test see where routines fall
// between Update and LateUpdate. The wait comes first, so starting it leaves no entry.
Routine NoteEachFrame(const Probe* p) {
  for (;;) {
    co_await NextFrame{};
    p->Note("routine");
  }
}

class EngineLifecycle : public ::testing::Test {
 protected:
  EngineLifecycle() : engine_(Config(dir_.path())) { g_journal = &journal_; }
  // The body runs before the members are destroyed, so the pointer is cleared while journal_ still
  // exists and no later test can find it pointing at a dead vector.
  ~EngineLifecycle() override { g_journal = nullptr; }

  Scene& scene() { return engine_.scene(); }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine_.Frame(kFrame);
  }
  // The journal since the last call.
  std::vector<std::string> Take() { return std::exchange(journal_, {}); }

  // The order of these three matters. Config reads the path of dir_, so dir_ has to be built
  // before engine_; on the way out engine_ goes first, while its directory and the journal still
  // exist.
  ScratchDir dir_;
  std::vector<std::string> journal_;
  Engine engine_;
};

using Journal = std::vector<std::string>;

TEST_F(EngineLifecycle, CallsComeInOrderAndStartRunsOnceBeforeTheFirstUpdate) {
  Object& o = scene().CreateObject("O");
  Probe& a = o.AddComponent<Probe>("A");
  o.AddComponent<Probe>("B");
  // Awake and OnEnable run inside AddComponent, with no frame needed, so A has had both calls
  // before B exists.
  EXPECT_EQ(Take(), (Journal{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));

  Frames();
  // Each phase goes through the whole scene before the next one begins: both Starts, then both
  // Updates, then both LateUpdates.
  EXPECT_EQ(Take(), (Journal{"A.Start", "B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
  Frames();
  EXPECT_EQ(Take(), (Journal{"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));

  // Re-enabling and re-activating call OnEnable again, never Awake or Start.
  a.SetEnabled(false);
  // With A off, this frame yields just the B.Update and B.LateUpdate expected below.
  Frames();
  a.SetEnabled(true);
  o.SetActive(false);
  o.SetActive(true);
  Frames();
  // In order: A switched off, one frame with B alone, A switched on, the object off and on again
  // with A before B, then a full frame. No Start appears, since both have already started.
  EXPECT_EQ(Take(), (Journal{"A.OnDisable", "B.Update", "B.LateUpdate", "A.OnEnable", "A.OnDisable",
                             "B.OnDisable", "A.OnEnable", "B.OnEnable", "A.Update", "B.Update",
                             "A.LateUpdate", "B.LateUpdate"}));
}

// A probe that asks for every frame while `on`.
class Spinner : public Probe {
 public:
  using Probe::Probe;
  bool on = true;
  // FrameDemand().moving is expected to follow this answer as long as the spinner is enabled and
  // its object is active in the tree.
  bool NeedsFrames() const override { return on; }
};

TEST_F(EngineLifecycle, EachFrameRunsTheTreeAsItIsAfterAnyChange) {
  // The change comes after frames have run, so nothing the engine keeps from
  // one frame to the next may hide it.
  struct Case {
    const char* name;
    std::function<void(Scene&, std::vector<Object*>&, Spinner&)> change;
    Journal updates;  // of each of the next two frames, in order
    bool moving;      // the spinner still asks for frames
  };
  // The tree is walked depth first in sibling order, so it starts as 0, 1, S, 2, with S on a child
  // of object 1. Moving 0 under 2 therefore gives 1, S, 2, 0, while hiding or destroying 1 takes S
  // along and ends the demand for frames.
  const std::vector<Case> cases = {
      {"nothing", [](Scene&, std::vector<Object*>&, Spinner&) {}, {"0", "1", "S", "2"}, true},
      {"an object moved behind another", [](Scene&, std::vector<Object*>& o, Spinner&) { o[0]->SetParent(o[2]); },
       {"1", "S", "2", "0"}, true},
      {"a parent hidden", [](Scene&, std::vector<Object*>& o, Spinner&) { o[1]->SetActive(false); }, {"0", "2"},
       false},
      {"a component disabled", [](Scene&, std::vector<Object*>&, Spinner& s) { s.SetEnabled(false); },
       {"0", "1", "2"}, false},
      {"a component removed",
       [](Scene& sc, std::vector<Object*>& o, Spinner&) { sc.Destroy(o[0]->GetComponent<Probe>()); },
       {"1", "S", "2"}, true},
      {"an object destroyed", [](Scene& sc, std::vector<Object*>& o, Spinner&) { sc.Destroy(o[1]); }, {"0", "2"},
       false},
      {"a component added", [](Scene&, std::vector<Object*>& o, Spinner&) { o[2]->AddComponent<Probe>("2b"); },
       {"0", "1", "S", "2", "2b"}, true},
      {"an object made under another",
       [](Scene& sc, std::vector<Object*>& o, Spinner&) { sc.CreateObject("N", o[0]).AddComponent<Probe>("N"); },
       {"0", "N", "1", "S", "2"}, true},
      {"the spinner at rest", [](Scene&, std::vector<Object*>&, Spinner& s) { s.on = false; }, {"0", "1", "S", "2"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // A new engine for each case keeps one change from leaking into the next.
    Engine engine(Config(dir.path()));
    Scene& sc = engine.scene();
    std::vector<Object*> objects;
    for (const char* name : {"0", "1", "2"}) {
      objects.push_back(&sc.CreateObject(name));
      objects.back()->AddComponent<Probe>(name);
    }
    Spinner& spinner = sc.CreateObject("1c", objects[1]).AddComponent<Spinner>("S");
    for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
    // Without this, the cases that expect no more movement could pass on an engine that had not
    // noticed the spinner at all.
    ASSERT_TRUE(engine.FrameDemand().moving);
    c.change(sc, objects, spinner);
    // Drops the three warm-up frames and the calls made by the change itself, so the Updates
    // collected below belong to the two frames that follow.
    Take();
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    Journal updates;
    // Keeps the Update calls and cuts the seven characters of ".Update" off them: "S.Update"
    // becomes "S". "S.LateUpdate" does not match, because the dot is part of the suffix.
    for (const std::string& call : Take())
      if (call.ends_with(".Update")) updates.push_back(call.substr(0, call.size() - 7));
    // Both frames must show the same order: the first shows that the change was noticed, the
    // second that it lasted.
    Journal twice = c.updates;
    twice.insert(twice.end(), c.updates.begin(), c.updates.end());
    EXPECT_EQ(updates, twice);
    EXPECT_EQ(engine.FrameDemand().moving, c.moving);
  }
}

TEST_F(EngineLifecycle, AskingWhatRunsWhileTheFrameFreesARemovedComponentIsSafe) {
  // A removed component whose OnDestroy asks the frame loop what it needs,
  // just before it is freed: the frames after must not reach it (ASan sees
  // it if they do).
  struct Asks : Probe {
    using Probe::Probe;
    void OnDestroy() override {
      // Keeps the R.OnDestroy entry that the test looks for; this override would otherwise swallow
      // it.
      Probe::OnDestroy();
      (void)engine().FrameDemand();
    }
  };
  Object& o = scene().CreateObject("O");
  Asks& removed = o.AddComponent<Asks>("R");
  o.AddComponent<Probe>("K");
  Frames();
  // R.OnDisable is written here, at once, and the Take below drops it. The component itself stays
  // allocated until the end of the next frame.
  scene().Destroy(&removed);
  Take();
  Frames(2);
  // R.OnDestroy comes after the first frame's LateUpdate, and the second frame holds K alone.
  EXPECT_EQ(Take(), (Journal{"K.Update", "K.LateUpdate", "R.OnDestroy", "K.Update", "K.LateUpdate"}));
  EXPECT_FALSE(engine_.FrameDemand().moving);
}

TEST_F(EngineLifecycle, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabled) {
  Object& o = scene().CreateObject("O");
  Probe& a = o.AddComponent<Probe>("A");
  // Awake and OnEnable have already run in AddComponent. Start has not, since it waits for a frame
  // in which the component is enabled.
  a.SetEnabled(false);
  Take();
  Frames(2);
  EXPECT_EQ(Take(), Journal{});
  a.SetEnabled(true);
  a.SetEnabled(false);
  a.SetEnabled(true);  // queued twice, started once
  Take();
  Frames(2);
  EXPECT_EQ(Take(), (Journal{"A.Start", "A.Update", "A.LateUpdate", "A.Update", "A.LateUpdate"}));
}

TEST_F(EngineLifecycle, ComponentAddedDuringUpdateStartsNextFrameBeforeItsUpdate) {
  Object& o = scene().CreateObject("O");
  Probe& a = o.AddComponent<Probe>("A");
  Frames();
  // A updates in both frames below, so the flag keeps the second one from creating another object.
  bool added = false;
  a.onUpdate = [&](Probe&) {
    if (added) return;
    added = true;
    scene().CreateObject("Late").AddComponent<Probe>("L");
  };
  Take();
  Frames();
  // L wakes in the middle of A's Update, yet gets neither Update nor LateUpdate in this frame;
  // they would come before its Start.
  EXPECT_EQ(Take(), (Journal{"A.Update", "L.Awake", "L.OnEnable", "A.LateUpdate"}));
  Frames();
  EXPECT_EQ(Take(), (Journal{"L.Start", "A.Update", "L.Update", "A.LateUpdate", "L.LateUpdate"}));
}

TEST_F(EngineLifecycle, InactiveObjectsAwakeOnlyWhenFirstActivated) {
  struct Case {
    const char* name;
    bool underInactiveParent;
  };
  for (const Case& c : {Case{"inactive itself", false}, Case{"under an inactive parent", true}}) {
    SCOPED_TRACE(c.name);
    Object& holder = scene().CreateObject(std::string("Holder ") + c.name);
    Object& o = scene().CreateObject("O", &holder);
    // Both cases expect the same journal. They differ in which object is switched: the one holding
    // the probe or its parent.
    Object& switched = c.underInactiveParent ? holder : o;
    // Has to come before AddComponent, which would call Awake at once on an active object.
    switched.SetActive(false);
    o.AddComponent<Probe>("A");
    Frames(2);
    EXPECT_EQ(Take(), Journal{});

    switched.SetActive(true);
    // The first activation makes up for the missed Awake inside SetActive itself; Start still
    // waits for the next frame.
    EXPECT_EQ(Take(), (Journal{"A.Awake", "A.OnEnable"}));
    Frames();
    EXPECT_EQ(Take(), (Journal{"A.Start", "A.Update", "A.LateUpdate"}));

    switched.SetActive(false);
    switched.SetActive(true);
    EXPECT_EQ(Take(), (Journal{"A.OnDisable", "A.OnEnable"}));
    // Takes o along. The frame and the Take after it clear away the calls this causes, so the
    // second case starts without leftovers.
    scene().Destroy(&holder);
    Frames();
    Take();
  }
}

TEST_F(EngineLifecycle, DeactivatingAParentDisablesActiveChildrenAndStopsTheirRoutines) {
  Object& parent = scene().CreateObject("P");
  Object& child = scene().CreateObject("C", &parent);
  Object& sleeper = scene().CreateObject("S", &parent);
  parent.AddComponent<Probe>("P");
  Probe& c = child.AddComponent<Probe>("C");
  sleeper.SetActive(false);
  sleeper.AddComponent<Probe>("S");
  int frames = 0;
  c.StartRoutine(CountFrames(&frames));
  Frames(3);
  EXPECT_EQ(frames, 3);
  Take();

  parent.SetActive(false);
  EXPECT_EQ(Take(), (Journal{"P.OnDisable", "C.OnDisable"}));  // S was never awake
  // The routine is gone as soon as SetActive returns, before another frame has run.
  EXPECT_EQ(c.RoutineCount(), 0u);
  Frames(3);
  EXPECT_EQ(frames, 3);

  parent.SetActive(true);
  Frames(3);
  EXPECT_EQ(frames, 3) << "a stopped routine came back with its object";
}

TEST_F(EngineLifecycle, DeactivationStopsTheRoutinesOfADisabledComponentToo) {
  // Disabling a component leaves its routines running; taking its object out
  // of the scene must still stop them.
  Object& parent = scene().CreateObject("P");
  Object& child = scene().CreateObject("C", &parent);
  Probe& c = child.AddComponent<Probe>("C");
  int frames = 0;
  c.StartRoutine(CountFrames(&frames));
  // The component gets its OnDisable here, so the later deactivation finds it already disabled and
  // has to stop its routine all the same.
  c.SetEnabled(false);
  Frames(2);
  EXPECT_EQ(frames, 2);

  parent.SetActive(false);
  Frames(3);
  EXPECT_EQ(frames, 2) << "a routine kept running on an inactive object";
  EXPECT_FALSE(child.activeInHierarchy());
}

TEST_F(EngineLifecycle, DestroyEmptiesRefsAtOnceAndCallsOnDestroyAtTheEndOfTheFrame) {
  Object& keeper = scene().CreateObject("Keeper");
  Probe& k = keeper.AddComponent<Probe>("K");
  Object& victim = scene().CreateObject("V");
  victim.AddComponent<Probe>("V");
  Object& kid = scene().CreateObject("Kid", &victim);
  Probe& kidProbe = kid.AddComponent<Probe>("Kid");
  // Handles to the doomed object, to its child and to a component of that child. Destroying the
  // parent has to empty all three.
  ObjectRef victimRef = victim.ref();
  ObjectRef kidRef = kid.ref();
  Ref<Probe> kidProbeRef = kidProbe.ref(&kidProbe);
  Frames();
  Take();

  bool done = false;
  // Destroys just once: K updates again in the last frame, when victim refers to an object that
  // has been freed.
  k.onUpdate = [&](Probe&) {
    if (done) return;
    done = true;
    scene().Destroy(&victim);
    // These checks run inside the Update that called Destroy, so they see the state before the
    // end-of-frame work.
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(kidRef);
    EXPECT_FALSE(kidProbeRef);
    EXPECT_EQ(scene().Find("V"), nullptr);
    EXPECT_EQ(scene().Find("V/Kid"), nullptr);
  };
  Frames();
  // Disabled at once, no Update or LateUpdate afterwards, OnDestroy once the frame's work is done.
  EXPECT_EQ(Take(), (Journal{"K.Update", "V.OnDisable", "Kid.OnDisable", "K.LateUpdate", "Kid.OnDestroy",
                             "V.OnDestroy"}));
  // The journal above goes down the tree for OnDisable, V before Kid, and up it for OnDestroy, Kid
  // before V. After that Keeper alone is left under the root.
  EXPECT_EQ(scene().root().children().size(), 1u);
  EXPECT_EQ(victimRef.owner().lock(), nullptr) << "the destroyed object is still held somewhere";
  Frames();
  EXPECT_EQ(Take(), (Journal{"K.Update", "K.LateUpdate"}));
}

TEST_F(EngineLifecycle, DestroyingAComponentEmptiesItsRefsAndLeavesTheObject) {
  Object& o = scene().CreateObject("O");
  Probe& a = o.AddComponent<Probe>("A");
  o.AddComponent<Probe>("B");
  Ref<Probe> aRef = a.ref(&a);
  Frames();
  Take();

  // Called between frames: OnDisable is written at once, but OnDestroy waits for the end of the
  // next frame, behind B.LateUpdate.
  scene().Destroy(&a);
  EXPECT_FALSE(aRef) << "a handle to a destroyed component still gives its pointer";
  Frames();
  EXPECT_EQ(Take(), (Journal{"A.OnDisable", "B.Update", "B.LateUpdate", "A.OnDestroy"}));
  EXPECT_EQ(o.components().size(), 1u);
  // A was the first Probe on the object, so this also shows that the lookup now passes on to B.
  EXPECT_EQ(o.GetComponent<Probe>(), o.components().front().get());
  EXPECT_FALSE(aRef);  // freed now: a handle that answered would dangle
}

TEST_F(EngineLifecycle, DestroyingFromInsideUpdateIsSafe) {
  struct Case {
    const char* name;
    int destroyer;   // index of the object whose Update destroys
    int victim;      // index of the object destroyed
    bool addObject;  // the destroyer also creates an object in the same Update
    Journal frame;   // the journal of that frame
  };
  // A victim keeps what it has already run: object 0 destroyed by object 2 has had its Update and
  // loses its LateUpdate, while object 2 destroyed by object 0 loses both. OnDestroy closes the
  // frame in each row.
  const std::vector<Case> cases = {
      {"itself", 0, 0, false,
       {"0.Update", "0.OnDisable", "1.Update", "2.Update", "1.LateUpdate", "2.LateUpdate", "0.OnDestroy"}},
      {"a later object", 0, 2, false,
       {"0.Update", "2.OnDisable", "1.Update", "0.LateUpdate", "1.LateUpdate", "2.OnDestroy"}},
      {"an earlier object", 2, 0, false,
       {"0.Update", "1.Update", "2.Update", "0.OnDisable", "1.LateUpdate", "2.LateUpdate", "0.OnDestroy"}},
      {"itself, creating another", 1, 1, true,
       {"0.Update", "1.Update", "1.OnDisable", "N.Awake", "N.OnEnable", "2.Update", "0.LateUpdate",
        "2.LateUpdate", "1.OnDestroy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Engine engine(Config(dir.path()));
    std::vector<Probe*> probes;
    for (int i = 0; i < 3; ++i)
      probes.push_back(&engine.scene().CreateObject(std::to_string(i)).AddComponent<Probe>(std::to_string(i)));
    engine.Frame(kFrame);
    Object* victim = &probes[static_cast<std::size_t>(c.victim)]->object();
    bool fired = false;
    probes[static_cast<std::size_t>(c.destroyer)]->onUpdate = [&](Probe& self) {
      // The second frame runs the destroyer's Update again unless it was its own victim, and by
      // then victim points at a freed object.
      if (fired) return;
      fired = true;
      self.scene().Destroy(victim);
      // Works even when self has just been destroyed, because the object stays allocated until the
      // end of the frame.
      if (c.addObject) self.scene().CreateObject("N").AddComponent<Probe>("N");
    };
    Take();
    engine.Frame(kFrame);
    EXPECT_EQ(Take(), c.frame);
    engine.Frame(kFrame);
    // Builds the journal of the following frame: N starts first, then the survivors and N update
    // in the order of their creation, then LateUpdate likewise. For "itself, creating another"
    // that is N.Start, 0.Update, 2.Update, N.Update and the same three again for LateUpdate.
    Journal next;
    if (c.addObject) next.push_back("N.Start");
    for (int i = 0; i < 3; ++i)
      if (i != c.victim) next.push_back(std::to_string(i) + ".Update");
    if (c.addObject) next.push_back("N.Update");
    for (int i = 0; i < 3; ++i)
      if (i != c.victim) next.push_back(std::to_string(i) + ".LateUpdate");
    if (c.addObject) next.push_back("N.LateUpdate");
    EXPECT_EQ(Take(), next);
  }
}

TEST_F(EngineLifecycle, FindFollowsPathsOfNames) {
  Object& a = scene().CreateObject("A");
  Object& b = scene().CreateObject("B", &a);
  Object& c = scene().CreateObject("C", &b);
  Object& gone = scene().CreateObject("Gone", &a);
  scene().CreateObject("B", &a);  // a second B: the first one is found
  // No frame runs in this test, so Gone is still waiting for its end-of-frame destruction when the
  // lookups happen.
  scene().Destroy(&gone);

  struct Case {
    const Object* from;
    const char* path;
    const Object* want;
  };
  // Empty parts of a path are skipped, so "/A/B" and "A//B" both reach the first B, and an empty
  // path gives the starting object. Names are matched one level at a time: "B" from the root finds
  // nothing, as B sits under A.
  const Case cases[] = {
      {&scene().root(), "A", &a},      {&scene().root(), "A/B", &b},   {&scene().root(), "A/B/C", &c},
      {&scene().root(), "/A/B", &b},   {&scene().root(), "A//B", &b},  {&a, "B/C", &c},
      {&scene().root(), "B", nullptr}, {&scene().root(), "A/X", nullptr},
      {&scene().root(), "A/B/C/D", nullptr},
      {&scene().root(), "A/Gone", nullptr},  // destroyed: gone for Find at once
      {&a, "", &a},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(k.from->Find(k.path), k.want);
  }
  EXPECT_EQ(scene().Find("A/B/C"), &c);
  // The root adds no name of its own, so the result can be passed to Scene::Find again.
  EXPECT_EQ(c.Path(), "A/B/C");
}

TEST_F(EngineLifecycle, SetParentKeepsTheWorldPositionAndRotation) {
  Object& parent = scene().CreateObject("Parent");
  parent.SetLocalPosition({10, 5, 0});
  parent.SetLocalRotation(90);
  parent.SetLocalScale({2, 2, 1});
  Object& o = scene().CreateObject("O");
  o.SetLocalPosition({3, 4, 0});
  o.SetLocalRotation(30);

  o.SetParent(&parent);
  EXPECT_EQ(o.parent(), &parent);
  EXPECT_NEAR(o.position().x, 3, 1e-4);
  EXPECT_NEAR(o.position().y, 4, 1e-4);
  EXPECT_NEAR(o.rotation(), 30, 1e-4);
  // (3, 4) seen from a parent at (10, 5), turned 90° and scaled 2.
  EXPECT_NEAR(o.localPosition().x, -0.5f, 1e-4);
  // The offset from the parent is (-7, -1); turned back by 90° it is (-1, 7), and halved it is
  // (-0.5, 3.5). The local angle is 30 - 90 = -60.
  EXPECT_NEAR(o.localPosition().y, 3.5f, 1e-4);
  EXPECT_NEAR(o.localRotation(), -60, 1e-4);

  // Back to the top: the world position still holds.
  o.SetParent(nullptr);
  // A null parent means the scene's root.
  EXPECT_EQ(o.parent(), &scene().root());
  EXPECT_NEAR(o.localPosition().x, 3, 1e-4);
  EXPECT_NEAR(o.localPosition().y, 4, 1e-4);

  // Without keeping: the local position stays and the world one moves with the parent.
  o.SetParent(&parent, false);
  EXPECT_NEAR(o.localPosition().x, 3, 1e-4);
  // The local (3, 4) doubled is (6, 8), turned by 90° it is (-8, 6), and added to (10, 5) it gives
  // (2, 11).
  EXPECT_NEAR(o.position().x, 10 - 8, 1e-4);
  EXPECT_NEAR(o.position().y, 5 + 6, 1e-4);
}

TEST_F(EngineLifecycle, SetParentUnderAnInactiveParentDisablesAndBackEnables) {
  Object& off = scene().CreateObject("Off");
  off.SetActive(false);
  Object& o = scene().CreateObject("O");
  o.AddComponent<Probe>("A");
  Frames();
  Take();
  // The move alone triggers OnDisable, without a frame, although the object's own active flag does
  // not change.
  o.SetParent(&off);
  EXPECT_EQ(Take(), (Journal{"A.OnDisable"}));
  Frames();
  EXPECT_EQ(Take(), Journal{});
  o.SetParent(nullptr);
  // Coming back gives OnEnable alone, since the probe was awake and started before the move.
  EXPECT_EQ(Take(), (Journal{"A.OnEnable"}));
}

TEST_F(EngineLifecycle, AFrameRunsInputUpdateRoutinesTweensLateUpdateThenDestruction) {
  Object& canvas = scene().CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  Object& button = scene().CreateObject("X", &canvas);
  RectLayout layout;
  layout.sizeDelta = {100, 100};
  button.MakeUI(layout);
  Probe& x = button.AddComponent<Probe>("X");
  // Asks for clicks, so that the press and release pushed below reach OnPointerClick.
  x.mask = kWantsClick;
  Object& y = scene().CreateObject("Y");
  y.AddComponent<Probe>("Y");
  Frames();  // everything has started
  // Its first stretch leaves no entry, so the single X.routine below comes from the frame under
  // test.
  x.StartRoutine(NoteEachFrame(&x));
  scene().tweens().Value(&button, 0, 1, 10).OnUpdate([&](float) { x.Note("tween"); });
  // No guard against a second call is needed, because just one frame follows. Y comes after X in
  // the tree, so it loses its Update and shows up with OnDisable and OnDestroy alone.
  x.onUpdate = [&](Probe& self) { self.scene().Destroy(&y); };
  // Pushing queues the events; the click is written after the Take below, during the frame.
  engine_.input().Push({PointerEvent::Type::Down, {270, 480}});
  engine_.input().Push({PointerEvent::Type::Up, {270, 480}});
  Take();
  Frames();
  EXPECT_EQ(Take(), (Journal{"X.Click", "X.Update", "Y.OnDisable", "X.routine", "X.tween", "X.LateUpdate",
                             "Y.OnDestroy"}));
}

}  // namespace
}  // namespace tessoro::platform
