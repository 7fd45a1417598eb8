// The frame driver on a fake clock: real waits end after a sleep of their
// length, game time keeps the sleeps the driver chose but not a stall, a
// clock that ticks every second keeps time at any frame rate, and a frame
// is drawn only when its picture changed, with the same pixels as a whole
// redraw.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "platform/core/engine.h"
#include "platform/engine/frame_driver.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"
#include "platform/render/drawable.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/render/sdl_render_backend.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"

namespace tessoro::platform {
namespace {

using testing::Config;
using testing::ScratchDir;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A filled square of the canvas at its object's position.
class Box : public Component, public Drawable {
 public:
  Color color{1, 0.5f, 0.25f, 1};
  float size = 40;
  void Draw(Renderer& r, const Affine&) override {
    const Vec3 p = object().position();
    r.DrawRect(Affine{}, {p.x, p.y, size, size}, color);
  }
  bool drawsSomething() const override { return true; }
};

class Host : public Component {};

// A sprite drawn upright at any size.
class Picture : public Component, public Drawable {
 public:
  Sprite* sprite = nullptr;
  Rect rect{};
  Color tint{1, 1, 1, 1};
  Affine turn{};
  void Draw(Renderer& r, const Affine&) override { r.DrawSprite(*sprite, turn, rect, tint); }
  bool drawsSomething() const override { return sprite != nullptr; }
};

struct Rig {
  ScratchDir dir;
  Engine engine{Config(dir.path())};
  double now = 100;
  FrameDriver driver{engine, [this] { return now; }};

  // The loop sleeping as the driver says, then pumping; false when the
  // driver would wait for an event alone.
  bool SleepAndPump() {
    const double wait = driver.SecondsToSleep();
    if (std::isinf(wait)) return false;
    now += wait;
    driver.Pump();
    return true;
  }
  Host& MakeHost() { return engine.scene().CreateObject("H").AddComponent<Host>(); }
};

Routine AfterRealSeconds(double s, bool* done) {
  co_await WaitRealSeconds{s};
  *done = true;
}
Routine AfterGameSeconds(double s, bool* done) {
  co_await WaitSeconds{s};
  *done = true;
}
Routine EveryRealSecond(int* ticks) {
  for (;;) {
    co_await WaitRealSeconds{1};
    ++*ticks;
  }
}
Routine PollForever() {
  for (;;) co_await NextFrame{};
}

TEST(FrameDriver, ARealWaitHasEndedAfterASleepOfFiveSeconds) {
  Rig rig;
  bool done = false;
  rig.driver.Pump();
  rig.MakeHost().StartRoutine(AfterRealSeconds(1, &done));
  rig.SleepAndPump();  // runs the starts
  EXPECT_NEAR(rig.driver.SecondsToSleep(), 1.0, 0.02);
  const double real0 = rig.engine.clock().realTime, game0 = rig.engine.clock().gameTime;
  rig.now += 5;  // the loop overslept: the process was stopped meanwhile
  rig.driver.Pump();
  EXPECT_TRUE(done);
  EXPECT_DOUBLE_EQ(rig.engine.clock().realTime - real0, 5.0);
  // Game time takes the planned second and a frame's worth of the stall.
  EXPECT_NEAR(rig.engine.clock().gameTime - game0, 1.1, 0.02);
}

TEST(FrameDriver, GameTimeKeepsTheSleepTheDriverChoseButNotAStall) {
  Rig rig;
  bool done = false;
  rig.driver.Pump();
  rig.MakeHost().StartRoutine(AfterGameSeconds(2, &done));
  rig.SleepAndPump();
  int wakes = 0;
  while (!done && wakes < 10 && rig.SleepAndPump()) ++wakes;
  EXPECT_TRUE(done);
  EXPECT_EQ(wakes, 1) << "a two-second game wait took several wake-ups: game time was cut";

  // A stall while frames are due every 1/60 s adds at most the cap.
  rig.MakeHost().StartRoutine(PollForever());
  rig.SleepAndPump();
  rig.SleepAndPump();
  const double planned = rig.driver.SecondsToSleep();
  const double game0 = rig.engine.clock().gameTime, real0 = rig.engine.clock().realTime;
  rig.now += 30;
  rig.driver.Pump();
  EXPECT_DOUBLE_EQ(rig.engine.clock().realTime - real0, 30.0);
  EXPECT_LE(rig.engine.clock().gameTime - game0, planned + 0.1 + 1e-9);
}

TEST(FrameDriver, AClockOfRealSecondsKeepsTimeAtAnyFrameRate) {
  for (const double step : {1.0 / 60, 1.0 / 7, 0.3, 0.7}) {
    SCOPED_TRACE(step);
    Rig rig;
    int ticks = 0;
    rig.driver.Pump();
    rig.MakeHost().StartRoutine(EveryRealSecond(&ticks));
    // Frames come every `step` seconds, whatever the driver asks for, until
    // twelve seconds have passed.
    const double end = rig.now + 12;
    while (rig.now < end) {
      rig.now += step;
      rig.engine.input().Push({PointerEvent::Type::Move, {1, 1}});
      rig.driver.Pump();
    }
    EXPECT_EQ(ticks, 12);
  }
}

// Draws into a software surface, as the headless game does; in the
// window's format (no alpha) where `format` says so.
struct PixelRig : Rig {
  explicit PixelRig(Uint32 format = SDL_PIXELFORMAT_ARGB8888)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, format)) {
    engine.AttachRenderer(renderer.get());
  }
  SDL_Surface* surface;
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  // Copies blended into the surface's pixels directly, as into the window's.
  std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>(
      [this] {
        auto backend = std::make_unique<SdlRenderBackend>(sdl, Vec2{540, 960});
        backend->SetOutputSurface(surface);
        return backend;
      }(),
      engine.resources(), Vec2{540, 960});
  ~PixelRig() {
    engine.AttachRenderer(nullptr);
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  std::vector<std::uint32_t> Pixels() {
    const auto* p = static_cast<const std::uint32_t*>(surface->pixels);
    return {p, p + 540 * 960};
  }
  // A sprite of the game's on `canvas`, drawn over `rect`.
  Picture& MakePicture(Object& canvas, const char* sprite, Rect rect) {
    Picture& p = engine.scene().CreateObject(sprite, &canvas).AddComponent<Picture>();
    p.sprite = engine.resources().GetSprite(sprite);
    EXPECT_NE(p.sprite, nullptr) << sprite;
    p.rect = rect;
    return p;
  }
  // A canvas to draw in; null (with a failed assertion) without a renderer.
  Object& MakeCanvas() {
    EXPECT_NE(sdl, nullptr) << SDL_GetError();
    Object& canvas = engine.scene().CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    return canvas;
  }
  // The scene as a renderer of its own draws it whole, with no still layer.
  std::vector<std::uint32_t> DrawnAfresh() {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(out);
    {
      Renderer fresh(std::make_unique<SdlRenderBackend>(r, Vec2{540, 960}), engine.resources(), {540, 960});
      engine.AttachRenderer(&fresh);
      engine.Render(true);
      SDL_RenderFlush(r);
      engine.AttachRenderer(renderer.get());
    }
    const auto* p = static_cast<const std::uint32_t*>(out->pixels);
    std::vector<std::uint32_t> pixels(p, p + 540 * 960);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(out);
    return pixels;
  }
  // The engine's input path with a pointer move that touches nothing.
  void Nudge() {
    engine.input().Push({PointerEvent::Type::Move, {1, 1}});
    driver.Pump();
  }
};

TEST(FrameDriver, WhatIsDueDecidesHowLongTheLoopSleeps) {
  PixelRig rig;
  Object& canvas = rig.MakeCanvas();
  Object& shown = rig.engine.scene().CreateObject("Shown", &canvas);
  shown.AddComponent<Box>();
  Object& hidden = rig.engine.scene().CreateObject("Hidden");
  rig.driver.Pump();
  rig.SleepAndPump();
  EXPECT_EQ(rig.driver.SecondsToSleep(), kInf) << "nothing is due: the loop waits for an event";

  // An endless spin of something nobody sees asks for nothing.
  rig.engine.scene().tweens().RotateAdd(hidden, -90, 1).Loop(LoopType::Restart);
  rig.driver.Pump();
  EXPECT_EQ(rig.driver.SecondsToSleep(), kInf);
  // An endless spin that is shown runs at the lower rate, a finite move at the full one.
  const TweenId spin = rig.engine.scene().tweens().RotateAdd(shown, -90, 1).Loop(LoopType::Restart).id();
  rig.driver.Pump();
  EXPECT_NEAR(rig.driver.SecondsToSleep(), 1.0 / 20, 1e-9);
  rig.engine.scene().tweens().Move(shown, {100, 100, 0}, 0.5);
  rig.driver.Pump();
  EXPECT_NEAR(rig.driver.SecondsToSleep(), 1.0 / 60, 1e-9);
  rig.engine.scene().tweens().Kill(spin);
  for (int i = 0; i < 60; ++i) rig.SleepAndPump();
  EXPECT_EQ(rig.driver.SecondsToSleep(), kInf);
  // A finite tween on a hidden object wakes the loop when it ends.
  rig.engine.scene().tweens().Move(hidden, {5, 5, 0}, 2);
  rig.driver.Pump();
  EXPECT_NEAR(rig.driver.SecondsToSleep(), 2.0, 0.02);

  // A routine that polls ticks every frame after input, then slowly once
  // nothing has happened for a while.
  rig.SleepAndPump();
  rig.MakeHost().StartRoutine(PollForever());
  rig.Nudge();
  EXPECT_NEAR(rig.driver.SecondsToSleep(), 1.0 / 60, 1e-9);
  for (int i = 0; i < 120; ++i) rig.SleepAndPump();
  EXPECT_NEAR(rig.driver.SecondsToSleep(), 0.25, 1e-9);
  // Under an endless spin that is shown (a paused game over the hint), the
  // poll keeps the spin's rate: the spin's frames are no reason to poll faster.
  rig.engine.scene().tweens().RotateAdd(shown, -90, 1).Loop(LoopType::Restart);
  for (int i = 0; i < 60; ++i) {
    rig.SleepAndPump();
    EXPECT_NEAR(rig.driver.SecondsToSleep(), 1.0 / 20, 1e-9) << "wake-up " << i;
  }
}

// Counts its Updates, as a label that follows a state every frame does.
class Counter : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

Routine ShowAfterRealSeconds(Object* view, double s) {
  co_await WaitRealSeconds{s};
  view->SetActive(true);
}

TEST(FrameDriver, AViewShownOnAStillScreenRunsItsUpdateInTheNextFrame) {
  Rig rig;
  Object& view = rig.engine.scene().CreateObject("View");
  Counter& counter = view.AddComponent<Counter>();
  rig.driver.Pump();
  for (int i = 0; i < 10 && rig.SleepAndPump(); ++i) {}
  ASSERT_GT(counter.updates, 0) << "started while shown";
  view.SetActive(false);
  for (int i = 0; i < 10 && rig.SleepAndPump(); ++i) {}
  const int before = counter.updates;

  // Shown again after its Update's turn in a frame (by a routine, as a
  // press shows a panel), with nothing else moving.
  rig.MakeHost().StartRoutine(ShowAfterRealSeconds(&view, 1));
  for (int i = 0; i < 10 && rig.SleepAndPump(); ++i) {}
  EXPECT_TRUE(view.activeInHierarchy());
  EXPECT_GT(counter.updates, before) << "the shown view's components never ran";
  EXPECT_EQ(rig.driver.SecondsToSleep(), kInf) << "and then the loop waits again";
}

TEST(FrameDriver, AFrameIsDrawnOnlyWhenItsPictureChangesAndMatchesAWholeRedraw) {
  PixelRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& canvas = rig.MakeCanvas();
  Object& a = rig.engine.scene().CreateObject("A", &canvas);
  Object& b = rig.engine.scene().CreateObject("B", &canvas);
  a.SetPosition({100, 100, 0});
  b.SetPosition({300, 600, 0});
  b.AddComponent<Box>().color = {0.2f, 0.9f, 0.3f, 0.5f};
  a.AddComponent<Box>();
  rig.driver.Pump();
  const std::uint64_t first = rig.driver.presents();
  EXPECT_GE(first, 1u);

  // Ticks whose picture is the same draw nothing.
  for (int i = 0; i < 5; ++i) rig.Nudge();
  EXPECT_EQ(rig.driver.presents(), first);

  // A move draws once, only where the box was and is now.
  a.SetPosition({110, 130, 0});
  rig.Nudge();
  EXPECT_EQ(rig.driver.presents(), first + 1);
  EXPECT_LT(rig.renderer->lastDrawnArea(), 540.0 * 960 / 10);
  const auto partial = rig.Pixels();
  // Over the other box, and a change of its colour.
  a.SetPosition({290, 590, 0});
  b.GetComponent<Box>()->color = {0.9f, 0.1f, 0.3f, 0.7f};
  rig.Nudge();
  const auto overlapped = rig.Pixels();
  rig.driver.Invalidate();
  rig.driver.Pump();
  EXPECT_EQ(rig.Pixels(), overlapped) << "a redraw of the changed regions differs from a whole redraw";
  EXPECT_NE(partial, overlapped);
}

// A box that can go dark without any change to the tree.
class Lamp : public Box {
 public:
  bool lit = true;
  bool drawsSomething() const override { return lit; }
};

// What is drawn is found from the tree once for each change of it: every
// kind of change made between frames shows in the next one.
TEST(FrameDriver, EachFrameDrawsTheTreeAsItIsAfterAnyChange) {
  struct Case {
    const char* name;
    bool shownBefore;
    std::function<void(Scene&, Object& canvas, Object& box, Lamp& lamp)> change;
    bool shownAfter;
  };
  const Case cases[] = {
      {"shown", false, [](Scene&, Object&, Object& o, Lamp&) { o.SetActive(true); }, true},
      {"hidden", true, [](Scene&, Object&, Object& o, Lamp&) { o.SetActive(false); }, false},
      {"disabled", true, [](Scene&, Object&, Object&, Lamp& l) { l.SetEnabled(false); }, false},
      {"destroyed", true, [](Scene& s, Object&, Object& o, Lamp&) { s.Destroy(&o); }, false},
      {"gone dark", true, [](Scene&, Object&, Object&, Lamp& l) { l.lit = false; }, false},
      {"put under a hidden parent", true,
       [](Scene& s, Object& canvas, Object& o, Lamp&) {
         Object& shut = s.CreateObject("Shut", &canvas);
         shut.SetActive(false);
         o.SetParent(&shut);
       },
       false},
      {"made", false,
       [](Scene& s, Object& canvas, Object& o, Lamp&) {
         Object& twin = s.CreateObject("Twin", &canvas);
         twin.SetPosition(o.position());
         twin.AddComponent<Box>().color = {1, 0, 0, 1};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelRig rig;
    ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
    Object& canvas = rig.MakeCanvas();
    Object& box = rig.engine.scene().CreateObject("Box", &canvas);
    box.SetPosition({200, 300, 0});
    Lamp& lamp = box.AddComponent<Lamp>();
    lamp.color = {1, 0, 0, 1};
    box.SetActive(c.shownBefore);
    // Inside the box: design pixels are y up, the surface's rows y down.
    auto lit = [&] { return (rig.Pixels()[(960 - 320) * 540 + 220] & 0xffffffu) == 0xff0000u; };
    rig.driver.Pump();
    rig.Nudge();
    ASSERT_EQ(lit(), c.shownBefore);
    c.change(rig.engine.scene(), canvas, box, lamp);
    rig.Nudge();
    EXPECT_EQ(lit(), c.shownAfter);
  }
}

// A background filling the screen, a see-through box on it and one above
// both that moves.
struct LayeredRig : PixelRig {
  using PixelRig::PixelRig;
  Object& canvas = MakeCanvas();
  Box& back = MakeBox("Back", {0, 0}, {0.3f, 0.2f, 0.6f, 1}, 960);
  Object& still = MakeBox("Still", {200, 300}, {0.9f, 0.9f, 0.2f, 0.6f}).object();
  Object& moving = MakeBox("Moving", {0, 0}, {0.1f, 0.8f, 0.9f, 0.7f}).object();
  Box& MakeBox(const char* name, Vec2 at, Color color, float size = 40) {
    Object& o = engine.scene().CreateObject(name, &canvas);
    o.SetPosition({at.x, at.y, 0});
    Box& b = o.AddComponent<Box>();
    b.color = color;
    b.size = size;
    return b;
  }
};

// Still layers at the bottom are drawn once into a layer that changed
// regions start from; the picture is the one a fresh renderer draws.
TEST(FrameDriver, TheStillLayerBelowMotionGivesTheSamePicture) {
  LayeredRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  for (int i = 0; i < 20; ++i) {
    rig.moving.SetPosition({150.f + 4 * i, 280.f + 3 * i, 0});
    rig.Nudge();
  }
  EXPECT_EQ(rig.Pixels(), rig.DrawnAfresh()) << "the picture over the still layer differs";
}

// The still layer is made again once the screen under the motion has
// changed and settled: then only what moves is drawn, whatever came before.
TEST(FrameDriver, TheStillLayerIsMadeAgainAfterTheScreenUnderTheMotionChanged) {
  LayeredRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  int step = 0;
  auto move = [&](int frames) {
    for (int i = 0; i < frames; ++i, ++step) {
      rig.moving.SetPosition({190.f + 2 * (step % 40), 290.f + (step % 40), 0});
      rig.Nudge();
    }
  };
  // Each case changes the picture under the moving box in one frame.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"the background's colour", [&] { rig.back.color = {0.6f, 0.2f, 0.3f, 1}; }},
      {"everything at once", [&] {
         rig.back.color = {0.2f, 0.6f, 0.3f, 1};
         rig.still.SetPosition({210, 310, 0});
       }},
  };
  move(20);
  EXPECT_EQ(rig.renderer->lastDrawnQuads(), 1u) << "over still layers only the moving box is drawn";
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    change();
    move(1);
    EXPECT_GE(rig.renderer->lastDrawnQuads(), 2u) << "the changed picture is drawn";
    move(20);
    EXPECT_EQ(rig.renderer->lastDrawnQuads(), 1u) << "the still layer was not made again";
  }
}

// Once what lies in the still layer changes (in part, or all of it), the
// regions copied back from it under the motion show the new picture: on an
// output with alpha, and on one in the window's format, whose fourth byte
// means nothing and is left out of the comparison.
TEST(FrameDriver, TheStillLayerCopiedBackAfterItChangedGivesTheSamePicture) {
  for (const Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    LayeredRig rig(format);
    ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
    const std::uint32_t shown = format == SDL_PIXELFORMAT_RGB888 ? 0xffffffu : 0xffffffffu;
    auto colours = [shown](std::vector<std::uint32_t> px) {
      for (std::uint32_t& p : px) p &= shown;
      return px;
    };
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"nothing yet", [] {}},
        {"the still box moved", [&] { rig.still.SetPosition({260, 360, 0}); }},
        {"the background's colour", [&] { rig.back.color = {0.6f, 0.2f, 0.3f, 1}; }},
        {"the still box moved back", [&] { rig.still.SetPosition({200, 300, 0}); }},
        {"the moving box half off the screen", [&] { rig.still.SetPosition({510, 930, 0}); }},
    };
    int step = 0;
    for (const auto& [what, change] : cases) {
      SCOPED_TRACE(what);
      change();
      // The moving box sweeps over where the still one was and is, and on
      // the last case over the screen's corner.
      for (int i = 0; i < 24; ++i, ++step) {
        const float x = step >= 96 ? 470.f + 2 * i : 150.f + 8 * i, y = step >= 96 ? 890.f + 2 * i : 280.f + 6 * i;
        rig.moving.SetPosition({x, y, 0});
        rig.Nudge();
      }
      EXPECT_EQ(rig.renderer->lastDrawnQuads(), 1u) << "the still layer is not copied back under the motion";
      EXPECT_EQ(colours(rig.Pixels()), colours(rig.DrawnAfresh())) << "the picture over the still layer differs";
    }
  }
}

// What is still stays in the still layer wherever it comes in the order:
// after a quad that changes every frame, or above one that has just shown
// lower down. Only what changes is drawn.
TEST(FrameDriver, StillQuadsStayInTheLayerWhereverTheyComeInTheOrder) {
  LayeredRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& shown = rig.MakeBox("Shown", {400, 800}, {0.2f, 0.9f, 0.4f, 1}).object();
  shown.SetActive(false);
  std::vector<Box*> row;
  for (int i = 0; i < 5; ++i) row.push_back(&rig.MakeBox("Row", {100.f + 60 * i, 500}, {0.8f, 0.3f, 0.3f, 0.8f}));
  Object& moving = rig.MakeBox("Over", {0, 0}, {0.1f, 0.2f, 0.9f, 0.6f}).object();
  int step = 0;
  // The middle of the row changes colour every frame; a box moves over its
  // right-hand end, away from it.
  auto frame = [&] {
    row[2]->color = {0.8f, 0.3f, step % 2 ? 0.3f : 0.5f, 0.8f};
    moving.SetPosition({285.f + 3 * (step % 20), 505, 0});
    ++step;
    rig.Nudge();
  };
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(rig.renderer->lastDrawnQuads(), 2u) << "the row's still ends are drawn again";
  shown.SetActive(true);
  frame();
  EXPECT_EQ(rig.renderer->lastDrawnQuads(), 3u) << "what shows is drawn with what changes";
  frame();
  EXPECT_EQ(rig.renderer->lastDrawnQuads(), 2u) << "a quad shown lower down left nothing above it still";
  // One end of the row changes once: the layer is drawn again around it,
  // and once more when it has been still long enough to go back in.
  row[0]->color = {0.3f, 0.8f, 0.3f, 0.8f};
  for (int i = 0; i < 12; ++i) frame();
  EXPECT_EQ(rig.renderer->lastDrawnQuads(), 2u);
  EXPECT_EQ(rig.Pixels(), rig.DrawnAfresh()) << "the picture over the still layer differs";
}

// The hover glow comes and goes over a still screen: only the glow is drawn,
// and the button's label, which lies over the button under the glow's
// reach, stays in the still layer; a move over the same button draws
// nothing at all.
TEST(FrameDriver, AHoverGlowComingAndGoingDrawsTheGlowAlone) {
  PixelRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& canvas = rig.MakeCanvas();
  auto element = [&](const char* name, Object& parent, Vec2 size, Color color) -> Object& {
    Object& o = rig.engine.scene().CreateObject(name, &parent);
    RectLayout l;
    l.sizeDelta = size;
    o.MakeUI(l);
    o.AddComponent<Image>().color = color;
    return o;
  };
  element("Back", canvas, {540, 960}, {0.3f, 0.2f, 0.6f, 1});
  Object& face = element("Face", canvas, {200, 80}, {0.9f, 0.6f, 0.2f, 1});
  face.AddComponent<Button>();
  element("Label", face, {196, 40}, {1, 1, 1, 0.8f});
  Object& moving = rig.engine.scene().CreateObject("Moving", &canvas);
  moving.AddComponent<Box>();
  // Something else moves for a while, so the still screen goes into the layer.
  for (int i = 0; i < 12; ++i) {
    moving.SetPosition({10.f + i, 10, 0});
    rig.Nudge();
  }
  ASSERT_NE(rig.engine.resources().GetSprite(rig.engine.config().hoverGlowSprite), nullptr);
  const Vec2 centre{270, 480}, away{20, 900};
  const std::uint64_t before = rig.driver.presents();
  ASSERT_TRUE(rig.engine.input().OfferHover(rig.engine.scene(), rig.engine, centre));
  rig.driver.Pump();
  ASSERT_TRUE(face.GetComponent<Button>()->hovered());
  EXPECT_EQ(rig.driver.presents(), before + 1);
  // The glow is nine-sliced: nine quads at the most, and nothing else.
  EXPECT_LE(rig.renderer->lastDrawnQuads(), 9u) << "what lies under the glow was drawn again";
  // A whole redraw gives the same picture (a renderer of its own cannot
  // draw the glow: its pixels went once the first renderer had them).
  const auto whole = [&] {
    rig.driver.Invalidate();
    rig.driver.Pump();
    return rig.Pixels();
  };
  const auto glowing = rig.Pixels();
  EXPECT_EQ(whole(), glowing) << "the glow drawn over the still layer differs from a whole redraw";
  const std::uint64_t shown = rig.driver.presents();

  EXPECT_FALSE(rig.engine.input().OfferHover(rig.engine.scene(), rig.engine, centre + Vec2{60, 10}));
  rig.driver.Pump();
  EXPECT_EQ(rig.driver.presents(), shown) << "a move over the same button drew a frame";

  ASSERT_TRUE(rig.engine.input().OfferHover(rig.engine.scene(), rig.engine, away));
  rig.driver.Pump();
  EXPECT_EQ(rig.driver.presents(), shown + 1);
  EXPECT_EQ(rig.renderer->lastDrawnQuads(), 0u) << "the glow's place comes from the still layer alone";
  const auto plain = rig.Pixels();
  EXPECT_NE(plain, glowing);
  EXPECT_EQ(whole(), plain);
}

// A see-through sprite turned through the same few poses again and again
// (a spinning hint) is drawn from a copy kept of each pose once it comes
// back; every pose, the first time and from its copy, looks as SDL draws it
// straight over the background, and a whole redraw matches the partial one.
TEST(FrameDriver, ATurnedSpriteDrawnFromItsKeptPosesLooksAsDrawnStraight) {
  PixelRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& canvas = rig.MakeCanvas();
  auto make = [&](const char* sprite, Rect rect, Color tint) -> Picture& {
    Picture& p = rig.engine.scene().CreateObject(sprite, &canvas).AddComponent<Picture>();
    p.sprite = rig.engine.resources().GetSprite(sprite);
    EXPECT_NE(p.sprite, nullptr) << sprite;
    p.rect = rect;
    p.tint = tint;
    return p;
  };
  Picture& back = make("bg", {0, 0, 540, 960}, {1, 1, 1, 1});
  Picture& hint = make("rotate_hint", {-100, -100, 200, 200}, {1, 1, 1, 150 / 255.f});
  const Rect cell{230.4f, 560.7f, 80, 80};
  make("cell_3", cell, {1, 1, 1, 1});
  ASSERT_FALSE(HasFailure());
  // The background and the hint as SDL draws them, the hint as geometry.
  auto straight = [&] {
    RenderBackend& backend = rig.renderer->backend();
    SDL_Texture* bg = SdlRenderBackend::Native(rig.engine.resources().TextureOf(*back.sprite, backend));
    SDL_Texture* t = SdlRenderBackend::Native(rig.engine.resources().TextureOf(*hint.sprite, backend));
    SDL_Texture* target = SDL_CreateTexture(rig.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 540, 960);
    SDL_SetRenderTarget(rig.sdl, target);
    SDL_SetRenderDrawColor(rig.sdl, 0, 0, 0, 255);
    SDL_RenderClear(rig.sdl);
    SDL_RenderCopy(rig.sdl, bg, nullptr, nullptr);
    const Rect& l = hint.rect;
    auto at = [&](float x, float y) {
      const Vec2 q = hint.turn.Apply({x, y});
      return SDL_FPoint{q.x, 960 - q.y};
    };
    const SDL_Color c{255, 255, 255, 150};
    const SDL_Vertex v[4] = {{at(l.x, l.yMax()), c, {0, 0}},
                             {at(l.xMax(), l.yMax()), c, {1, 0}},
                             {at(l.xMax(), l.y), c, {1, 1}},
                             {at(l.x, l.y), c, {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(rig.sdl, t, v, 4, idx, 6);
    std::vector<std::uint32_t> pixels(540 * 960);
    SDL_RenderReadPixels(rig.sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 540 * 4);
    SDL_SetRenderTarget(rig.sdl, nullptr);
    SDL_DestroyTexture(target);
    return pixels;
  };
  const float poses[] = {-4.5f, -9.f, -13.5f, -31.5f};
  std::vector<std::vector<std::uint32_t>> first;
  for (int round = 0; round < 3; ++round)
    for (std::size_t k = 0; k < std::size(poses); ++k) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", " << poses[k] << " degrees");
      hint.turn = Affine::Trs({270.3f, 600.6f}, poses[k], {1, 1});
      rig.Nudge();
      const auto drawn = rig.Pixels();
      if (round == 0) first.push_back(drawn);
      const auto expected = straight();
      // The copy holds the tint's alpha already, rounded once more than a
      // straight draw: a level or two on a channel, never a misplaced pixel.
      // The tile on top is left out: it is drawn at whole pixels.
      int most = 0;
      for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
          if (x >= cell.x - 2 && x < cell.xMax() + 2 && y >= 960 - cell.yMax() - 2 && y < 960 - cell.y + 2) continue;
          const std::size_t i = static_cast<std::size_t>(y) * 540 + x;
          for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(static_cast<int>((drawn[i] >> shift) & 255) -
                                           static_cast<int>((expected[i] >> shift) & 255)));
        }
      EXPECT_LE(most, 2) << "a channel differs from the pose drawn straight";
    }
  EXPECT_NE(first[0], first[1]) << "the poses look alike: the test shows nothing";
  const auto partial = rig.Pixels();
  rig.driver.Invalidate();
  rig.driver.Pump();
  EXPECT_EQ(rig.Pixels(), partial) << "a whole redraw differs from the partial one";
}

// An image turned by quarter turns or mirrored, at its own size, is its own
// pixels moved: no resampling blurs the background's stars, and an image
// reaching past the screen's left or top edge is not a pixel off.
TEST(FrameDriver, AnImageTurnedByQuarterTurnsKeepsEveryPixel) {
  PixelRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& canvas = rig.MakeCanvas();
  Picture& p = rig.engine.scene().CreateObject("Back", &canvas).AddComponent<Picture>();
  p.sprite = rig.engine.resources().GetSprite("bg");
  ASSERT_NE(p.sprite, nullptr);
  p.rect = {-270, -480, 540, 960};
  p.turn = Affine::Trs({270, 480}, 0, {1, 1});
  rig.Nudge();
  const auto upright = rig.Pixels();
  // Turns in degrees, as objects have them: the sine and cosine of a
  // quarter turn are a hair off 0 and 1.
  const std::pair<const char*, Affine> cases[] = {
      {"upright, reaching past the left and the top", Affine::Trs({263, 485}, 0, {1, 1})},
      {"half turn", Affine::Trs({270, 480}, 180, {1, 1})},
      {"quarter turn", Affine::Trs({270, 480}, 90, {1, 1})},
      {"three quarters", Affine::Trs({270, 480}, -90, {1, 1})},
      {"mirrored", Affine::Trs({270, 480}, 0, {-1, 1})}};
  for (const auto& [what, turn] : cases) {
    SCOPED_TRACE(what);
    p.turn = turn;
    // Drawn once, then from the copy kept of it.
    for (int pass = 0; pass < 2; ++pass) {
      rig.driver.Invalidate();
      rig.Nudge();
      const auto drawn = rig.Pixels();
      const Affine back = p.turn.Inverse();
      int moved = 0, wrong = 0;
      for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
          const Vec2 l = back.Apply({x + 0.5f, 960 - (y + 0.5f)});
          if (l.x < -270 || l.x >= 270 || l.y < -480 || l.y >= 480) continue;
          const int ux = static_cast<int>(std::floor(l.x)) + 270, uy = 479 - static_cast<int>(std::floor(l.y));
          ++moved;
          wrong += drawn[y * 540 + x] != upright[uy * 540 + ux];
        }
      EXPECT_GT(moved, 540 * 500);
      EXPECT_EQ(wrong, 0) << "pass " << pass << ": " << wrong << " of " << moved << " pixels are not the image's";
    }
  }
}

// A connector that grows and fades every frame, quarter-turned over cells,
// and an explosion frame scaling up: each frame's size and tint is drawn
// once, and the changed regions match the same frame drawn whole.
TEST(FrameDriver, SpritesThatScaleAndFadeEveryFrameMatchAWholeRedraw) {
  PixelRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& canvas = rig.MakeCanvas();
  auto make = [&](const char* sprite, Rect rect) -> Picture& { return rig.MakePicture(canvas, sprite, rect); };
  make("bg", {0, 0, 540, 960});
  make("cell_2", {180, 440, 90, 90});
  make("cell_4", {270, 440, 90, 90});
  Picture& connector = make("connector_two", {-30, -235, 60, 470});
  Picture& burst = make("explode_3", {-90, -90, 180, 180});
  ASSERT_FALSE(HasFailure());
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    const float s = 0.7f + 0.013f * i;
    connector.turn = Affine::Trs({270.3f, 485.2f}, 90, {s, s});
    connector.tint = {1, 1, 1, std::min(1.f, 0.1f + 0.08f * i)};
    burst.turn = Affine::Trs({400, 700}, 0, {s, s});
    burst.tint = {1, 0.9f, 0.8f, 1};
    rig.Nudge();
    if (i % 6 != 5) continue;
    const auto partial = rig.Pixels();
    rig.driver.Invalidate();
    rig.Nudge();
    EXPECT_EQ(rig.Pixels(), partial) << "a whole redraw differs from the changed regions drawn";
  }
}

// The bursts of one explosion grow together: each frame the first of them
// is resampled and the others take its copy. Every burst looks like the
// first, with another sprite drawn between them, in every frame.
TEST(FrameDriver, TwinSpritesScaledInOneFrameLookAlike) {
  PixelRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& canvas = rig.MakeCanvas();
  auto make = [&](const char* sprite, Rect rect) -> Picture& { return rig.MakePicture(canvas, sprite, rect); };
  const Rect burst{-90, -90, 180, 180};
  // Centres in design pixels, whole pixels apart.
  const Vec2 at[] = {{100, 200}, {300, 200}, {100, 650}};
  Picture& first = make("explode_3", burst);
  Picture& second = make("explode_3", burst);
  Picture& between = make("connector_two", {-30, -235, 60, 470});
  Picture& third = make("explode_3", burst);
  ASSERT_FALSE(HasFailure());
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    const float s = 0.72f + 0.031f * i;
    first.turn = Affine::Trs(at[0], 0, {s, s});
    second.turn = Affine::Trs(at[1], 0, {s, s});
    between.turn = Affine::Trs({400, 900}, 90, {0.5f + 0.02f * i, 0.5f + 0.02f * i});
    between.tint = {1, 1, 1, 0.3f + 0.05f * i};
    third.turn = Affine::Trs(at[2], 0, {s, s});
    rig.Nudge();
    const auto drawn = rig.Pixels();
    auto px = [&](Vec2 c, int dx, int dy) {
      return drawn[static_cast<std::size_t>(960 - static_cast<int>(c.y) + dy) * 540 + static_cast<int>(c.x) + dx];
    };
    int differ = 0, lit = 0;
    for (int dy = -99; dy < 99; ++dy)
      for (int dx = -99; dx < 99; ++dx) {
        const std::uint32_t a = px(at[0], dx, dy);
        lit += (a & 0xffffff) != 0;
        differ += a != px(at[1], dx, dy);
        differ += a != px(at[2], dx, dy);
      }
    EXPECT_GT(lit, 1000) << "the burst is not drawn: the test shows nothing";
    EXPECT_EQ(differ, 0) << "a twin differs from the first burst";
  }
}

// Copies land on the output's pixels one to one, and are blended there
// directly: see-through edges, faded and tinted copies, an image at its own
// size and one turned a quarter give the very pixels SDL's blit gives, in
// the frame drawn whole and in one drawn over the still layer.
TEST(FrameDriver, CopiesBlendedIntoTheOutputGiveSdlsPixels) {
  PixelRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& canvas = rig.MakeCanvas();
  auto make = [&](const char* sprite, Rect rect) -> Picture& { return rig.MakePicture(canvas, sprite, rect); };
  make("bg", {0, 0, 540, 960});
  Sprite* cell = rig.engine.resources().GetSprite("cell_3");
  ASSERT_NE(cell, nullptr);
  make("cell_3", {61, 300, static_cast<float>(cell->width), static_cast<float>(cell->height)});
  Picture& faded = make("cell_5", {200.4f, 420, 97, 97});
  Picture& tinted = make("explode_3", {-90, -90, 180, 180});
  Picture& connector = make("connector_two", {-30, -235, 60, 470});
  ASSERT_FALSE(HasFailure());
  // The same frame drawn whole by a renderer that leaves every blit to SDL,
  // over the rig's own pixels (the same images, so the same renderer).
  auto throughSdl = [&] {
    {
      Renderer plain(std::make_unique<SdlRenderBackend>(rig.sdl, Vec2{540, 960}), rig.engine.resources(), {540, 960});
      rig.engine.AttachRenderer(&plain);
      rig.engine.Render(true);
      SDL_RenderFlush(rig.sdl);
    }
    rig.engine.AttachRenderer(rig.renderer.get());
    return rig.Pixels();
  };
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    faded.tint = {1, 1, 1, 0.15f + 0.07f * i};
    tinted.turn = Affine::Trs({380, 640}, 0, {0.6f + 0.03f * i, 0.6f + 0.03f * i});
    tinted.tint = {1, 0.7f, 0.4f, 0.9f};
    connector.turn = Affine::Trs({250, 200}, 90, {0.8f, 0.8f});
    connector.tint = {1, 1, 1, 0.6f};
    if (i % 4 == 0) rig.driver.Invalidate();
    rig.Nudge();
    const auto direct = rig.Pixels();
    EXPECT_EQ(direct, throughSdl()) << "a copy blended directly differs from SDL's blit";
  }
}

// Sprites drawn at another size than their image's (through copies scaled
// once), turned a quarter, and see-through: the picture matches SDL drawing
// the same quads straight from the images.
TEST(FrameDriver, ScaledAndSeeThroughSpritesLookAsIfDrawnStraight) {
  PixelRig rig;
  ASSERT_NE(rig.sdl, nullptr) << SDL_GetError();
  Object& canvas = rig.MakeCanvas();
  struct Case {
    const char* sprite;
    Rect rect;
    Color tint;
    Affine turn{};
  };
  // The background is opaque and reaches past the screen; the cells are not;
  // a connector lies across, a quarter turn from its image.
  const Case cases[] = {{"bg", {-3, -6, 547, 972}, {1, 1, 1, 1}},
                        {"cell_3", {40.3f, 200.6f, 84, 84}, {1, 1, 1, 1}},
                        {"cell_5", {300, 500, 131, 77}, {1, 0.8f, 0.6f, 0.5f}},
                        {"bg", {100, 650, 200, 150}, {1, 1, 1, 0.4f}},
                        {"connector_two", {0, 0, 36, 280}, {1, 1, 1, 0.8f}, Affine{0, 1, -1, 0, 400, 120}}};
  for (const Case& c : cases) {
    Picture& p = rig.engine.scene().CreateObject(c.sprite, &canvas).AddComponent<Picture>();
    p.sprite = rig.engine.resources().GetSprite(c.sprite);
    ASSERT_NE(p.sprite, nullptr) << c.sprite;
    p.rect = c.rect;
    p.tint = c.tint;
    p.turn = c.turn;
  }
  // The first draw is resampled for that frame alone; copies are kept for
  // what is drawn twice in a row. Both are compared.
  std::vector<std::vector<std::uint32_t>> passes;
  for (int i = 0; i < 2; ++i) {
    rig.driver.Invalidate();
    rig.Nudge();
    passes.push_back(rig.Pixels());
  }

  // The same quads straight through SDL, into a surface of their own.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
  for (const Case& c : cases) {
    SDL_Surface* file = IMG_Load((std::string(TESSORO_ASSET_DIR) + "/sprites/" + c.sprite + ".png").c_str());
    ASSERT_NE(file, nullptr) << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(file);
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl, image);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    auto b = [](float f) { return static_cast<Uint8>(f * 255 + 0.5f); };
    const SDL_Color col{b(c.tint.r), b(c.tint.g), b(c.tint.b), b(c.tint.a)};
    // Design y grows upwards; the surface's downwards.
    auto at = [&](float x, float y) {
      const Vec2 q = c.turn.Apply({x, y});
      return SDL_FPoint{q.x, 960 - q.y};
    };
    const Rect& l = c.rect;
    const SDL_Vertex v[4] = {{at(l.x, l.yMax()), col, {0, 0}},
                             {at(l.xMax(), l.yMax()), col, {1, 0}},
                             {at(l.xMax(), l.y), col, {1, 1}},
                             {at(l.x, l.y), col, {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(sdl, t, v, 4, idx, 6);
    SDL_RenderFlush(sdl);
    SDL_DestroyTexture(t);
    SDL_FreeSurface(image);
  }
  const auto* straight = static_cast<const std::uint32_t*>(surface->pixels);
  // Each quad compared where it lies: resampling differs a little on fine
  // detail (the stars of the background), a misplaced or mis-turned copy a lot.
  for (std::size_t pass = 0; pass < passes.size(); ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.sprite << (pass == 0 ? ", drawn once" : ", from its kept copy"));
      const auto& drawn = passes[pass];
      const Vec2 p0 = c.turn.Apply({c.rect.x, c.rect.y}), p1 = c.turn.Apply({c.rect.xMax(), c.rect.yMax()});
      const int x0 = std::max(0, static_cast<int>(std::min(p0.x, p1.x))), x1 = std::min(540, static_cast<int>(std::max(p0.x, p1.x)));
      const int y0 = std::max(0, 960 - static_cast<int>(std::max(p0.y, p1.y))), y1 = std::min(960, 960 - static_cast<int>(std::min(p0.y, p1.y)));
      int far = 0, channels = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          for (int shift : {0, 8, 16}) {
            const int i = y * 540 + x;
            far += std::abs(static_cast<int>((drawn[i] >> shift) & 255) - static_cast<int>((straight[i] >> shift) & 255)) > 48;
            ++channels;
          }
      EXPECT_LT(far, channels / 100) << far << " of " << channels << " channels far off";
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace tessoro::platform
