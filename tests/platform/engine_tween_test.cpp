// The tween library: where tweens end, delays, endless turns, rotate-from,
// value tweens, targets that go away and tweens made from completion calls.

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "engine_test_support.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"

namespace tessoro::platform {
namespace {

using testing::Config;
using testing::ScratchDir;

// Starts tweens on objects in an engine's scene, steps the tween manager by hand with chosen
// amounts of time, and compares the resulting poses and the number of callbacks. Driving the
// manager directly leaves out the engine's clock; only the last test runs whole frames to cover
// the link between the two. Callbacks write into locals of the tests, so a tween has to end or be
// killed before those locals go. Many steps are quarters or eighths of a second, which add up
// without rounding and put cycle ends and delays exactly where the checks expect them.
constexpr double kFrame = 1.0 / 60;

class EngineTween : public ::testing::Test {
 protected:
  EngineTween() : engine_(Config(dir_.path())) {}
  Scene& scene() { return engine_.scene(); }
  TweenManager& tweens() { return engine_.scene().tweens(); }
  // The position is local to the parent; with no parent the object goes to the top of the scene.
  Object& Make(const std::string& name, Vec3 at = {}, Object* parent = nullptr) {
    Object& o = scene().CreateObject(name, parent);
    o.SetLocalPosition(at);
    return o;
  }

  // Must come before the engine, whose constructor reads the path, and is destroyed after it.
  ScratchDir dir_;
  Engine engine_;
};

struct Calls {
  int start = 0, update = 0, complete = 0;
  // The callbacks keep this object's address, so it must stay in place and live as long as the
  // tween can still call them.
  void Hook(Tween& t) {
    t.OnStart([this] { ++start; }).OnUpdate([this](float) { ++update; }).OnComplete([this] { ++complete; });
  }
};

// Runs each tween to its end and compares the final pose with the target exactly, without a
// tolerance, so the end value has to be the target itself and not the result of the interpolation.
TEST_F(EngineTween, MoveAndScaleEndExactlyOnTheTargetAndCompleteOnce) {
  enum class Kind { Move, MoveLocal, Scale };
  struct Case {
    const char* name;
    Kind kind;
    Vec3 from, to;
    Ease ease;
  };
  // Values where from + (to - from) * 1 is not to in single precision.
  const Case cases[] = {
      {"move", Kind::Move, {0.2f, -2.3f, 0}, {-0.4f, 0.7f, 0}, Ease::Linear},
      {"move, out back", Kind::Move, {3.7f, -2.3f, 0}, {0.7f, 5.1f, 0}, Ease::OutBack},
      {"move local under a moved parent", Kind::MoveLocal, {1.1f, 3.7f, 0}, {-0.4f, 0.7f, 0}, Ease::InOutQuad},
      {"scale", Kind::Scale, {3.7f, -2.3f, 1}, {0.7f, 2.9f, 1}, Ease::OutCubic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A world move is checked at the top (a moved parent's matrix would round on its own).
    Object& parent = Make(std::string("Parent ") + c.name, c.kind == Kind::Move ? Vec3{} : Vec3{5, -3, 0});
    Object& o = Make("O", {}, &parent);
    Tween* t = nullptr;
    switch (c.kind) {
      case Kind::Move:
        o.SetPosition(c.from);
        t = &tweens().Move(o, c.to, 0.5);
        break;
      case Kind::MoveLocal:
        o.SetLocalPosition(c.from);
        t = &tweens().MoveLocal(o, c.to, 0.5);
        break;
      case Kind::Scale:
        o.SetLocalScale(c.from);
        t = &tweens().Scale(o, c.to, 0.5);
        break;
    }
    t->SetEase(c.ease);
    Calls calls;
    calls.Hook(*t);
    int steps = 0;
    // Stops at the completion call; the limit of 100 keeps a tween that never completes from
    // hanging the test.
    while (calls.complete == 0 && steps < 100) {
      tweens().Step(kFrame);
      ++steps;
    }
    // 1/60 has no exact binary form, so thirty of them need not add up to exactly 0.5. The tween
    // must still not need a 31st step.
    EXPECT_EQ(steps, 30) << "a 0.5 s tween should end on the 30th frame of 1/60 s";
    const Vec3 got = c.kind == Kind::Move ? o.position() : c.kind == Kind::MoveLocal ? o.localPosition() : o.localScale();
    EXPECT_TRUE(got == c.to) << fmt::format("ended at ({:.9g}, {:.9g}, {:.9g}), target ({:.9g}, {:.9g}, {:.9g})", got.x,
                                            got.y, got.z, c.to.x, c.to.y, c.to.z);
    // Further steps would show a second completion, or a finished tween still held in the list.
    for (int i = 0; i < 5; ++i) tweens().Step(kFrame);
    EXPECT_EQ(calls.start, 1);
    EXPECT_EQ(calls.complete, 1);
    EXPECT_EQ(tweens().count(), 0u);
  }
}

TEST_F(EngineTween, DelayHoldsTheStartAndHandsOverTheRestOfTheStep) {
  Object& o = Make("O");
  Calls calls;
  Tween& t = tweens().Move(o, {8, 0, 0}, 1).Delay(0.375);
  calls.Hook(t);
  // 0.25 s is still inside the delay of 0.375 s, so neither the start nor an update may be
  // reported.
  tweens().Step(0.25);
  EXPECT_EQ(calls.start, 0);
  EXPECT_EQ(calls.update, 0);
  EXPECT_EQ(o.position().x, 0);

  // Moved during the delay: the tween starts from where the object is then.
  o.SetPosition({-8, 0, 0});
  tweens().Step(0.25);  // the delay ends 0.125 s into this step
  EXPECT_EQ(calls.start, 1);
  EXPECT_EQ(calls.update, 1);
  // 0.5 s have passed and 0.375 s were delay, so the tween is 0.125 s in. From -8 to 8 is 16
  // units, which gives -6.
  EXPECT_FLOAT_EQ(o.position().x, -8 + 16 * 0.125f);
  tweens().Step(0.5);
  // Now 0.625 s in, which gives 2. The last step of 0.375 s brings it to exactly 1 s.
  EXPECT_FLOAT_EQ(o.position().x, -8 + 16 * 0.625f);
  tweens().Step(0.375);
  EXPECT_EQ(o.position().x, 8);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.start, 1);
}

// Follows an endless turn through ten cycles at quarter steps, then off that grid, to show that
// angles do not drift and that no time is lost where cycles meet.
TEST_F(EngineTween, EndlessRestartingRotateAddTurnsFromTheStartingAngleEachCycle) {
  struct Case {
    float startAngle, by;
  };
  for (const Case& c : {Case{30, 90}, Case{-45, -90}, Case{0, 360}}) {
    SCOPED_TRACE(::testing::Message() << "from " << c.startAngle << " by " << c.by);
    Object& o = Make("Hint");
    o.SetLocalRotation(c.startAngle);
    Calls calls;
    Tween& t = tweens().RotateAdd(o, c.by, 1).Loop(LoopType::Restart);
    calls.Hook(t);
    const TweenId id = t.id();
    // Quarter steps: the angle at each quarter of every cycle, ten cycles long.
    for (int cycle = 0; cycle < 10; ++cycle) {
      for (int q = 1; q <= 3; ++q) {
        tweens().Step(0.25);
        // From 30 by 90, the three quarters give 52.5, 75 and 97.5.
        EXPECT_FLOAT_EQ(o.localRotation(), c.startAngle + c.by * 0.25f * static_cast<float>(q))
            << "cycle " << cycle << " quarter " << q;
      }
      tweens().Step(0.25);
      // At the exact end of a cycle the angle is the start of the next one, 30 in that example and
      // not 120.
      EXPECT_FLOAT_EQ(o.localRotation(), c.startAngle) << "end of cycle " << cycle;
    }
    // Off the quarter grid: the time left over at a cycle's end carries into the next.
    tweens().Step(0.625);
    tweens().Step(0.625);
    EXPECT_FLOAT_EQ(o.localRotation(), c.startAngle);  // ended a cycle 0.25 s into this step
    tweens().Step(0.25);
    // The two steps add up to 1.25 s. The step that crossed the cycle's end showed the starting
    // angle and kept the remaining 0.25 s, so this step reaches 0.5 s: from 30 by 90 that is 75.
    EXPECT_FLOAT_EQ(o.localRotation(), c.startAngle + c.by * 0.5f);
    EXPECT_TRUE(tweens().IsRunning(id));
    EXPECT_EQ(calls.start, 1);
    EXPECT_EQ(calls.complete, 0);
    // An endless tween would outlive this round of the loop while its callbacks still point at
    // calls, so it is stopped before calls goes out of scope.
    tweens().Kill(id);
    tweens().Step(0.25);
    scene().Destroy(&o);
  }
}

// A stepped tween moves in equal steps a cycle: the poses of an endless
// spin recur exactly, cycle after cycle, and a finite tween still ends on
// its target.
TEST_F(EngineTween, SteppedTweensMoveInEqualStepsAndStillEndOnTheTarget) {
  Object& spin = Make("Spin");
  // Twenty steps over 1 s and -90 degrees make 0.05 s and -4.5 degrees each, and time is rounded
  // down to a whole step. So 0.06 and 0.09 both show -4.5, 0.11 shows -9, and 0.99 shows nineteen
  // steps, -85.5.
  tweens().RotateAdd(spin, -90, 1).Loop(LoopType::Restart).Steps(20);
  struct Case {
    double step;
    float angle;
  };
  // Time into the cycle after each step: 0.06, 0.09, 0.11, 0.99, then 0.01 into the next.
  for (const Case& c : {Case{0.06, -4.5f}, Case{0.03, -4.5f}, Case{0.02, -9.f}, Case{0.88, -85.5f}, Case{0.02, 0.f}}) {
    tweens().Step(c.step);
    EXPECT_FLOAT_EQ(spin.localRotation(), c.angle) << "after a step of " << c.step;
  }
  Object& mover = Make("Mover");
  // Four steps of one unit, 0.25 s each: 0.3 s shows 1 and 0.99 s still shows 3. Only the full
  // second reaches 4.
  tweens().Move(mover, {4, 0, 0}, 1).Steps(4);
  tweens().Step(0.3);
  EXPECT_FLOAT_EQ(mover.position().x, 1);
  tweens().Step(0.69);
  EXPECT_FLOAT_EQ(mover.position().x, 3);
  tweens().Step(0.01);
  EXPECT_FLOAT_EQ(mover.position().x, 4);
}

TEST_F(EngineTween, RotateFromSetsTheWorldRotationAtOnceAndTurnsBack) {
  Object& parent = Make("Piece");
  parent.SetLocalRotation(30);
  Object& bg = Make("Bg", {}, &parent);
  bg.SetLocalRotation(15);  // 45 in the world
  Calls calls;
  Tween& t = tweens().RotateFrom(bg, -90, 1);
  calls.Hook(t);
  // The rotation jumps when the tween is made, before any step, and this does not yet count as its
  // start.
  EXPECT_NEAR(bg.rotation(), -90, 1e-4);
  EXPECT_EQ(calls.start, 0);
  // From -90 back to 45 is 135 degrees, so each quarter adds 33.75.
  const float expected[] = {-56.25f, -22.5f, 11.25f};
  for (float e : expected) {
    tweens().Step(0.25);
    EXPECT_NEAR(bg.rotation(), e, 1e-4);
  }
  tweens().Step(0.25);
  EXPECT_NEAR(bg.rotation(), 45, 1e-4);
  // The parent is turned by 30, so 45 in the world is the local 15 it had before the tween.
  EXPECT_NEAR(bg.localRotation(), 15, 1e-4);
  EXPECT_EQ(calls.complete, 1);
}

TEST_F(EngineTween, ValueTweensReportEachStep) {
  struct Case {
    const char* name;
    Ease ease;
    std::vector<float> values;
  };
  // The quadratic ease squares the time: a quarter in gives 0.0625 of 10, which is 0.625, and
  // three quarters give 5.625.
  const Case cases[] = {
      {"linear", Ease::Linear, {2.5f, 5, 7.5f, 10}},
      {"in quad", Ease::InQuad, {0.625f, 2.5f, 5.625f, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> seen;
    int complete = 0;
    // A null target ties the tween to no object, so it simply runs its time. The callbacks use
    // locals of this round, which is fine because the six steps below outlast the tween.
    tweens().Value(nullptr, 0, 10, 1).SetEase(c.ease).OnUpdate([&](float v) { seen.push_back(v); }).OnComplete([&] {
      ++complete;
    });
    // Two steps more than the tween needs; the exact comparison of the list then shows that
    // nothing is reported after the end value.
    for (int i = 0; i < 6; ++i) tweens().Step(0.25);
    EXPECT_EQ(seen, c.values);
    EXPECT_EQ(complete, 1);
  }

  // The last update gives the end value itself.
  float last = 0;
  tweens().Value(nullptr, 3.7f, 0.7f, 0.5).OnUpdate([&](float v) { last = v; });
  for (int i = 0; i < 3; ++i) tweens().Step(0.25);
  EXPECT_TRUE(last == 0.7f) << fmt::format("last update {:.9g}, end value {:.9g}", last, 0.7f);

  std::vector<Color> colours;
  const Color from{0, 0, 0, 1}, to{1, 0.5f, 0.25f, 0};
  int complete = 0;
  tweens().ValueColor(nullptr, from, to, 1).OnUpdateColor([&](Color v) { colours.push_back(v); }).OnComplete([&] {
    ++complete;
  });
  for (int i = 0; i < 6; ++i) tweens().Step(0.25);
  ASSERT_EQ(colours.size(), 4u);
  // The second of four reports is halfway, and alpha is blended like the other channels, from 1
  // down to 0.
  EXPECT_EQ(colours[1], (Color{0.5f, 0.25f, 0.125f, 0.5f}));
  EXPECT_EQ(colours[3], to);
  EXPECT_EQ(complete, 1);
}

// Destroys the target at different moments of a tween's life, then keeps stepping well past its
// end. No further update and no completion may arrive, and the manager must have dropped the
// tween.
TEST_F(EngineTween, ATweenWhoseTargetIsDestroyedCallsNothingMore) {
  enum class Kind { Move, Scale, RotateAdd, Value, Colour };
  enum class When { BetweenSteps, InItsOwnUpdate, DuringTheDelay };
  struct Case {
    const char* name;
    Kind kind;
    When when;
  };
  const Case cases[] = {
      {"move", Kind::Move, When::BetweenSteps},
      {"scale", Kind::Scale, When::BetweenSteps},
      {"endless turn", Kind::RotateAdd, When::BetweenSteps},
      {"value", Kind::Value, When::BetweenSteps},
      {"colour", Kind::Colour, When::BetweenSteps},
      {"value, destroyed by its own last update", Kind::Value, When::InItsOwnUpdate},
      {"move, destroyed by its own last update", Kind::Move, When::InItsOwnUpdate},
      {"move, destroyed while delayed", Kind::Move, When::DuringTheDelay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object& o = Make(c.name);
    Tween* t = nullptr;
    switch (c.kind) {
      case Kind::Move: t = &tweens().Move(o, {4, 4, 0}, 1); break;
      case Kind::Scale: t = &tweens().Scale(o, {4, 4, 1}, 1); break;
      case Kind::RotateAdd: t = &tweens().RotateAdd(o, 90, 1).Loop(LoopType::Restart); break;
      case Kind::Value: t = &tweens().Value(&o, 0, 1, 1); break;
      case Kind::Colour: t = &tweens().ValueColor(&o, {}, {0, 0, 0, 0}, 1); break;
    }
    int starts = 0, updates = 0, completes = 0;
    t->OnStart([&] { ++starts; }).OnComplete([&] { ++completes; });
    // With steps of 0.25 s the fourth update is the last of a 1 s tween. The target is therefore
    // destroyed in the very step that would otherwise report completion.
    auto onUpdate = [&, last = c.when == When::InItsOwnUpdate] {
      ++updates;
      if (last && updates == 4) scene().Destroy(&o);
    };
    if (c.kind == Kind::Colour) t->OnUpdateColor([onUpdate](Color) { onUpdate(); });
    else t->OnUpdate([onUpdate](float) { onUpdate(); });
    // One step of 0.25 s leaves half of this delay, so the target goes before the tween has
    // started.
    if (c.when == When::DuringTheDelay) t->Delay(0.5);
    const TweenId id = t->id();

    tweens().Step(0.25);
    if (c.when == When::DuringTheDelay) {
      scene().Destroy(&o);
    } else {
      tweens().Step(0.25);
      if (c.when == When::BetweenSteps) scene().Destroy(&o);
    }
    // Serves the cases where the target is already destroyed. In the own-update cases only two
    // updates have happened by now and two more are due, so those are compared with 4 instead.
    const int updatesBefore = updates;
    // Two seconds, which is twice the length of a tween and two full cycles of the endless turn.
    for (int i = 0; i < 8; ++i) tweens().Step(0.25);
    engine_.Frame(kFrame);  // the object is really gone now
    for (int i = 0; i < 4; ++i) tweens().Step(0.25);

    if (c.when == When::InItsOwnUpdate) {
      EXPECT_EQ(updates, 4);
    } else {
      EXPECT_EQ(updates, updatesBefore);
    }
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(starts, c.when == When::DuringTheDelay ? 0 : 1);
    EXPECT_EQ(tweens().count(), 0u);
    tweens().Kill(id);  // its calls refer to this iteration's locals
    // Gives the manager one more pass without letting time go on, before the locals go out of
    // scope.
    tweens().Step(0);
  }
}

TEST_F(EngineTween, ATweenAddedFromACompletionCallStartsOnTheNextStep) {
  Object& o = Make("O");
  int secondStarts = 0;
  // Zero stands for no tween made yet; the check below relies on a real id never being zero.
  TweenId second = 0;
  tweens().Move(o, {1, 0, 0}, 0.5).OnComplete([&] {
    second = tweens()
                 .Move(o, {1, 4, 0}, 1)
                 .OnStart([&] { ++secondStarts; })
                 .id();
  });
  tweens().Step(0.25);
  tweens().Step(0.25);  // the first ends here and makes the second
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(tweens().IsRunning(second));
  EXPECT_EQ(secondStarts, 0);
  EXPECT_EQ(o.position().y, 0);
  // The finished tween has left the list and only the one made by its completion is in it.
  EXPECT_EQ(tweens().count(), 1u);
  tweens().Step(0.25);
  EXPECT_EQ(secondStarts, 1);
  EXPECT_FLOAT_EQ(o.position().y, 1);  // a whole step of the second one
}

TEST_F(EngineTween, CompletionCallsThatAddManyTweensAreSafe) {
  // Each completion adds more tweens while the list is being stepped.
  int made = 0, completed = 0;
  // Each tween calls this again when it completes, down to depth 3. The inner callback copies
  // depth because that parameter is gone by the time it runs, but refers to spawn and the
  // counters, which live until the test ends.
  std::function<void(int)> spawn = [&](int depth) {
    ++made;
    tweens().Value(nullptr, 0, 1, 0.25).OnComplete([&, depth] {
      ++completed;
      if (depth < 3)
        for (int i = 0; i < 4; ++i) spawn(depth + 1);
    });
  };
  for (int i = 0; i < 3; ++i) spawn(0);
  // There are four generations of 0.25 s, each made by the end of the one before, so ten steps
  // leave room to spare.
  for (int i = 0; i < 10; ++i) tweens().Step(0.25);
  // Each of the three first tweens leads to 4, then 16, then 64 more: 85 with itself, 255 in all.
  EXPECT_EQ(made, 3 * (1 + 4 + 16 + 64));
  EXPECT_EQ(completed, made);
  EXPECT_EQ(tweens().count(), 0u);
}

TEST_F(EngineTween, FramesStepTweensByGameTime) {
  struct Case {
    double timeScale;
    float x;  // after four frames of 1/8 s, moving 0 → 8 over 1 s
  };
  for (const Case& c : {Case{1, 4}, Case{0.5, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.timeScale);
    Object& o = Make("O");
    engine_.clock().timeScale = c.timeScale;
    tweens().Move(o, {8, 0, 0}, 1);
    for (int i = 0; i < 4; ++i) engine_.Frame(0.125);
    // Four frames are 0.5 s of real time. At scale 0.5 that is 0.25 s of game time, a quarter of
    // the way to 8, so 2; at scale 0 the object stays put.
    EXPECT_FLOAT_EQ(o.position().x, c.x);
    // The tween is still unfinished here, so its target is destroyed and one frame run before the
    // next case begins.
    scene().Destroy(&o);
    engine_.Frame(0.125);
  }
}

}  // namespace
}  // namespace tessoro::platform
