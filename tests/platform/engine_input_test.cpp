// Pointer input: which component a press reaches, clicks against drags,
// drops, touch count, buttons, and world objects under the main camera; the
// keyboard focus and the mouse hover over buttons.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/ui/animator.h"
#include "platform/core/collider.h"
#include "platform/core/engine.h"
#include "engine_test_support.h"
#include "platform/ui/input.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/button_focus.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace tessoro::platform {
namespace {

using testing::Config;
using testing::ScratchDir;

// One step of the simulated clock. Tests count time in frames of this length, so 0.6 s of
// animation is 36 frames.
constexpr double kFrame = 1.0 / 60;
// Half of the 540 by 960 design size. UI positions in these tests are offsets from this point,
// while pointer events carry absolute screen positions.
const Vec2 kCentre{270, 480};

using Journal = std::vector<std::string>;
// Points at the running fixture's journal. The fixture's destructor body clears it before its
// members are destroyed, so a Tap that hears something while the engine is torn down writes
// nothing.
Journal* g_journal = nullptr;

// Takes the pointer events its mask asks for and writes them down.
class Tap : public Component {
 public:
  // The defaults make a Tap that asks for clicks alone; drags and drops have to be asked for
  // through the mask.
  explicit Tap(std::string tag = "?", int mask = kWantsClick) : tag_(std::move(tag)), mask_(mask) {}
  int PointerMask() const override { return mask_; }
  void OnPointerDown() override { Note("Down"); }
  void OnPointerUp() override { Note("Up"); }
  void OnPointerClick() override { Note("Click"); }
  void OnBeginDrag() override { Note("BeginDrag"); }
  void OnDrag() override { Note("Drag"); }
  void OnEndDrag() override { Note("EndDrag"); }
  void OnDrop() override { Note("Drop"); }
  // Touches seen by each drag move.
  std::vector<int> touchesAtDrag;

 private:
  // The touch count is read while the Drag is being delivered, because by the end of the test it
  // is back at 0. The text is compared through std::string, since comparing two char pointers
  // would compare addresses.
  void Note(const char* what) {
    if (std::string(what) == "Drag") touchesAtDrag.push_back(engine().input().touchCount());
    if (g_journal) g_journal->push_back(tag_ + "." + what);
  }
  std::string tag_;
  int mask_;
};

// Records the argument of every Hit call, in order. A button finds the function by the name in the
// handler table, and the cast in it holds because the table is handed out by Clicker objects.
class Clicker : public Component {
 public:
  std::vector<int> args;
  const HandlerTable* Handlers() const override {
    static const HandlerTable table = {
        {"Hit", [](Component& c, int arg) { static_cast<Clicker&>(c).args.push_back(arg); }}};
    return &table;
  }
};

// Events travel the same way in each test: Push queues one, Frame delivers it, and the Taps write
// what they heard into journal_, which Take empties. Scenes are made either in code with Element
// or from JSON with BuildScene. A test that builds its scene in code should run a frame before its
// first press, unless that first frame is what it tests.
class EngineInput : public ::testing::Test {
 protected:
  EngineInput() : engine_(Config(dir_.path())) {
    g_journal = &journal_;
    // A scene file names component types by string, so the type must be registered before
    // BuildScene meets it.
    engine_.registry().Register<Clicker>("Clicker");
  }
  ~EngineInput() override { g_journal = nullptr; }

  Scene& scene() { return engine_.scene(); }
  Input& input() { return engine_.input(); }
  // Finds the canvas or makes it on first use, so elements share one canvas, and a new one appears
  // if a test has destroyed the old.
  Object& CanvasObject() {
    if (Object* c = scene().Find("Canvas")) return *c;
    Object& c = scene().CreateObject("Canvas");
    c.AddComponent<Canvas>();
    return c;
  }
  // A UI element centred at pos (from the screen centre).
  Object& Element(const std::string& name, Vec2 pos, Vec2 size, Object* parent = nullptr) {
    // With a parent given, pos counts from that parent's centre instead. Later siblings lie on top
    // of earlier ones, so the order of the calls decides what covers what.
    Object& o = scene().CreateObject(name, parent ? parent : &CanvasObject());
    RectLayout l;
    l.anchoredPosition = pos;
    l.sizeDelta = size;
    o.MakeUI(l);
    return o;
  }
  // One event per frame: the event is queued and the frame delivers it. Tests that need two events
  // in the same frame must call Push themselves.
  void Send(PointerEvent::Type type, Vec2 at) {
    input().Push({type, at});
    engine_.Frame(kFrame);
  }
  void Click(Vec2 at, Vec2 releaseAt) {
    Send(PointerEvent::Type::Down, at);
    Send(PointerEvent::Type::Up, releaseAt);
  }
  void Click(Vec2 at) { Click(at, at); }
  // Hands over the entries and leaves the journal empty, so each case of a table sees its own
  // events alone.
  Journal Take() { return std::exchange(journal_, {}); }
  // The scene in a file, built and run one frame.
  void BuildScene(const std::filesystem::path& file) {
    // A failed ASSERT returns from this function but not from its caller, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE to stop as well.
    SceneData data;
    std::string error;
    ASSERT_TRUE(SceneLoader::Parse(file, data, &error)) << error;
    ASSERT_TRUE(SceneLoader::Build(scene(), data, engine_.registry(), &error)) << error;
    engine_.Frame(kFrame);
  }

  ScratchDir dir_;
  Journal journal_;
  Engine engine_;
};

// Under is 400 pixels wide and lies beneath all the other elements, so each click that misses or
// passes through something on top should land on it. That makes a wrongly blocked pointer as
// visible as a wrongly taken one.
TEST_F(EngineInput, AClickReachesOnlyTheTopmostElementThatTakesThePointer) {
  Element("Under", {0, 0}, {400, 400}).AddComponent<Tap>("Under");
  Object& over = Element("Over", {0, 0}, {200, 200});
  over.AddComponent<Tap>("Over");
  Element("Label", {0, 0}, {50, 50}, &over).AddComponent<Image>();  // catches the pointer, hands it up
  // Covers x 390 to 450 on top of Under. Neither it nor the canvas above it has a handler, so the
  // press ends here instead of falling through to Under.
  Element("Blocker", {150, 0}, {60, 60}).AddComponent<Image>();
  // Without raycastTarget the image is still drawn but the hit test skips it, so a press at x =
  // 120 reaches Under.
  Element("Glass", {-150, 0}, {60, 60}).AddComponent<Image>().raycastTarget = false;
  Object& hidden = Element("Hidden", {0, 150}, {60, 60});
  hidden.AddComponent<Tap>("Hidden");
  hidden.SetActive(false);
  Element("Off", {0, -150}, {60, 60}).AddComponent<Tap>("Off").SetEnabled(false);
  engine_.Frame(kFrame);

  struct Case {
    const char* name;
    Vec2 at;
    const char* receiver;  // null: nobody
  };
  // Over spans x 170 to 370, so 369 is inside and 372 outside. Hidden and Off both lie within
  // Under, which should receive the presses they don't take.
  const Case cases[] = {
      {"centre, over a child image", kCentre, "Over"},
      {"inside the top element's edge", {369, 480}, "Over"},
      {"just outside it", {372, 480}, "Under"},
      {"on an image without a handler", {420, 480}, nullptr},
      {"on an image that lets the pointer through", {120, 480}, "Under"},
      {"on an inactive element", {270, 630}, "Under"},
      {"on a disabled handler", {270, 330}, "Under"},
      {"outside everything", {20, 20}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(c.at);
    Journal want;
    // For a null receiver the wanted list stays empty, so the comparison also proves that nobody
    // heard anything.
    if (c.receiver)
      for (const char* e : {"Down", "Up", "Click"}) want.push_back(std::string(c.receiver) + "." + e);
    EXPECT_EQ(Take(), want);
  }
}

// The hit tests keep what they learn from the tree until it changes; what
// changes without changing the tree is seen at once too.
TEST_F(EngineInput, AHitTestSeesEveryChangeMadeSinceTheLastOne) {
  Object& a = Element("A", {0, 0}, {200, 200});
  Tap& tap = a.AddComponent<Tap>("A");
  Image& picture = a.AddComponent<Image>();
  engine_.Frame(kFrame);
  // The two lambdas ask different questions: hit names the object that stops the pointer, handler
  // the one whose component wants a click. They differ when a picture without a working handler is
  // on top.
  auto hit = [&] {
    Object* o = input().HitObjectAt(scene(), engine_, kCentre);
    return o ? o->name() : std::string();
  };
  auto handler = [&] {
    Component* c = input().HitTest(scene(), engine_, kCentre, kWantsClick);
    return c ? c->object().name() : std::string();
  };
  // Also makes the hit test learn the tree before the first change, so the cases below start from
  // remembered results and not from an empty store.
  ASSERT_EQ(handler(), "A");
  Object* b = nullptr;
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* object;
    const char* handler;
  };
  // The cases build on one another and must stay in this order. With tap disabled the picture
  // still stops the pointer, so object is A and handler is empty; once tap is back, it stops the
  // pointer by itself. b is captured by reference because the first case sets it, and no case uses
  // it after Destroy.
  const Case cases[] = {
      {"an element made on top", [&] { (b = &Element("B", {0, 0}, {60, 60}))->AddComponent<Tap>("B"); }, "B", "B"},
      {"it hidden", [&] { b->SetActive(false); }, "A", "A"},
      {"it shown again", [&] { b->SetActive(true); }, "B", "B"},
      {"it destroyed", [&] { scene().Destroy(b); }, "A", "A"},
      {"the handler disabled", [&] { tap.SetEnabled(false); }, "A", ""},
      {"the picture letting the pointer through", [&] { picture.raycastTarget = false; }, "", ""},
      {"the handler back", [&] { tap.SetEnabled(true); }, "A", "A"},
      {"moved away", [&] { a.rect().anchoredPosition = {200, 0}; }, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    // Checked before a frame has run, so a hit test that refreshes its memory just once per frame
    // would fail here.
    EXPECT_EQ(hit(), c.object) << "before the next frame";
    EXPECT_EQ(handler(), c.handler);
    engine_.Frame(kFrame);
    EXPECT_EQ(hit(), c.object) << "after it";
  }
}

TEST_F(EngineInput, APressThatTravelsEightPixelsBecomesADragAndDropsOnWhatIsUnderTheRelease) {
  // Piece asks for clicks and drags but not drops, which is why releasing it over itself gives no
  // Drop.
  Element("Piece", {0, 0}, {200, 200}).AddComponent<Tap>("Piece", kWantsClick | kWantsDrag);
  Element("Slot", {0, 300}, {100, 100}).AddComponent<Tap>("Slot", kWantsDrop);
  engine_.Frame(kFrame);

  struct Case {
    const char* name;
    std::vector<Vec2> moves;  // offsets from the press
    Vec2 release;             // absolute
    Journal want;
  };
  // The distance counts from the press point: (5.5, 5.5) is about 7.78 pixels away and still a
  // click. The move that crosses the limit gives both BeginDrag and Drag, later ones a Drag each.
  // Once begun, a drag can't turn back into a click, even if it ends where it started. Drop comes
  // after Up and before EndDrag.
  const std::vector<Case> cases = {
      {"no move", {}, kCentre, {"Piece.Down", "Piece.Up", "Piece.Click"}},
      {"3 px", {{3, 0}}, kCentre + Vec2{3, 0}, {"Piece.Down", "Piece.Up", "Piece.Click"}},
      {"7.8 px, in two moves", {{4, 4}, {5.5f, 5.5f}}, kCentre + Vec2{5.5f, 5.5f},
       {"Piece.Down", "Piece.Up", "Piece.Click"}},
      {"12 px, released over itself", {{12, 0}}, kCentre + Vec2{12, 0},
       {"Piece.Down", "Piece.BeginDrag", "Piece.Drag", "Piece.Up", "Piece.EndDrag"}},
      {"several moves, released over the slot", {{3, 0}, {12, 0}, {20, 0}, {0, 300}}, kCentre + Vec2{0, 300},
       {"Piece.Down", "Piece.BeginDrag", "Piece.Drag", "Piece.Drag", "Piece.Drag", "Piece.Up", "Slot.Drop",
        "Piece.EndDrag"}},
      {"dragged out and back", {{0, -150}, {0, 0}}, kCentre,
       {"Piece.Down", "Piece.BeginDrag", "Piece.Drag", "Piece.Drag", "Piece.Up", "Piece.EndDrag"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send(PointerEvent::Type::Down, kCentre);
    for (Vec2 m : c.moves) Send(PointerEvent::Type::Move, kCentre + m);
    // The wanted journal tells whether a drag should be running. The length is tested first; lists
    // for a click have three entries, lists for a drag at least five.
    EXPECT_EQ(input().dragging(), c.want.size() > 3 && c.want[1] == "Piece.BeginDrag");
    Send(PointerEvent::Type::Up, c.release);
    EXPECT_EQ(Take(), c.want);
    // The release must clear the drag and the hold completely, or the next case would start in the
    // middle of this one.
    EXPECT_FALSE(input().dragging());
    EXPECT_FALSE(input().pointerHeld());
  }
}

TEST_F(EngineInput, AReleaseAwayFromThePressedElementIsNoClick) {
  Element("A", {-100, 0}, {100, 100}).AddComponent<Tap>("A");
  Element("B", {100, 0}, {100, 100}).AddComponent<Tap>("B");
  engine_.Frame(kFrame);
  // A spans x 120 to 220 and B 320 to 420, so neither can catch a press meant for the other.
  const Vec2 a = kCentre + Vec2{-100, 0}, b = kCentre + Vec2{100, 0}, nowhere{20, 20};

  struct Case {
    const char* name;
    Vec2 press, release;
    bool moveBackFirst;  // wander off and come back before the release
    Journal want;
  };
  // What counts is where the release lands, not the path to it. The last case travels far more
  // than eight pixels, yet stays a click because this Tap doesn't ask for drags.
  const Case cases[] = {
      {"released on nothing", a, nowhere, false, {"A.Down", "A.Up"}},
      {"released on another element", a, b, false, {"A.Down", "A.Up"}},
      {"pressed on nothing, released on an element", nowhere, a, false, {}},
      {"wandered off and came back", a, a, true, {"A.Down", "A.Up", "A.Click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send(PointerEvent::Type::Down, c.press);
    if (c.moveBackFirst) {
      Send(PointerEvent::Type::Move, nowhere);
      Send(PointerEvent::Type::Move, c.release);
    }
    Send(PointerEvent::Type::Up, c.release);
    EXPECT_EQ(Take(), c.want);
  }
}

TEST_F(EngineInput, TouchCountFollowsThePressAndASecondFinger) {
  // Asks for drags alone, and keeps the touch count of each drag move in touchesAtDrag for the
  // check at the end.
  Tap& piece = Element("Piece", {0, 0}, {200, 200}).AddComponent<Tap>("Piece", kWantsDrag);
  engine_.Frame(kFrame);
  EXPECT_EQ(input().touchCount(), 0);
  Send(PointerEvent::Type::Down, kCentre);
  EXPECT_EQ(input().touchCount(), 1);
  EXPECT_TRUE(input().pointerHeld());
  engine_.Frame(kFrame);
  EXPECT_EQ(input().touchCount(), 1);  // held across frames without events
  // 20 pixels is past the drag limit, so this move gives the first recorded Drag, with one touch.
  Send(PointerEvent::Type::Move, kCentre + Vec2{20, 0});
  EXPECT_EQ(input().mousePosition(), (kCentre + Vec2{20, 0}));
  // The count changes at once, without an event of its own. The next move is delivered with 2,
  // which gives the middle entry of {1, 2, 1}.
  input().SetTouchCount(2);  // a second finger lands
  Send(PointerEvent::Type::Move, kCentre + Vec2{30, 0});
  input().SetTouchCount(1);  // and lifts
  Send(PointerEvent::Type::Move, kCentre + Vec2{40, 0});
  Send(PointerEvent::Type::Up, kCentre + Vec2{40, 0});
  EXPECT_EQ(piece.touchesAtDrag, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(input().touchCount(), 0);
  EXPECT_FALSE(input().pointerHeld());
}

TEST_F(EngineInput, AButtonCallsItsBoundHandlerWithItsArgUnlessNotInteractable) {
  const auto file = dir_.path() / "buttons.json";
  // Plain leaves out arg, which then arrives as 0. Self leaves out the target, so the handler is
  // looked for on the button's own object, and having no Image it also shows that a Button takes
  // the pointer by itself.
  std::ofstream(file) << R"({"objects": [
    {"name": "Handlers", "components": [{"type": "Clicker"}]},
    {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
      {"name": "Seven", "rect": {"pos": [-150, 0], "size": [100, 100]}, "components": [{"type": "Image"},
        {"type": "Button", "onClick": {"target": "/Handlers", "handler": "Hit", "arg": 7}}]},
      {"name": "Off", "rect": {"pos": [0, 0], "size": [100, 100]}, "components": [{"type": "Image"},
        {"type": "Button", "interactable": false, "onClick": {"target": "/Handlers", "handler": "Hit", "arg": 9}}]},
      {"name": "Plain", "rect": {"pos": [150, 0], "size": [100, 100]}, "components": [{"type": "Image"},
        {"type": "Button", "onClick": {"target": "/Handlers", "handler": "Hit"}}]},
      {"name": "Self", "rect": {"pos": [0, 200], "size": [100, 100]}, "components": [{"type": "Clicker"},
        {"type": "Button", "onClick": {"handler": "Hit", "arg": 3}}]}
    ]}
  ]})";
  ASSERT_NO_FATAL_FAILURE(BuildScene(file));
  Clicker& handlers = *scene().Find("Handlers")->GetComponent<Clicker>();
  Clicker& self = *scene().Find("Canvas/Self")->GetComponent<Clicker>();

  struct Case {
    const char* button;
    Vec2 at;
    std::vector<int> handlerArgs, selfArgs;  // all calls so far
  };
  // The lists grow from case to case because args is not cleared. Off must add nothing, so its row
  // repeats the {7} of the row before.
  const Case cases[] = {
      {"Seven", kCentre + Vec2{-150, 0}, {7}, {}},
      {"Off", kCentre, {7}, {}},
      {"Plain", kCentre + Vec2{150, 0}, {7, 0}, {}},
      {"Self", kCentre + Vec2{0, 200}, {7, 0}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Click(c.at);
    EXPECT_EQ(handlers.args, c.handlerArgs);
    EXPECT_EQ(self.args, c.selfArgs);
  }
  // A press that leaves the button calls nothing.
  Click(kCentre + Vec2{-150, 0}, {20, 20});
  EXPECT_EQ(handlers.args, (std::vector<int>{7, 0}));

  // Becoming interactable must work at run time: the same press that did nothing above now adds
  // Off's 9.
  scene().Find("Canvas/Off")->GetComponent<Button>()->SetInteractable(true);
  Click(kCentre);
  EXPECT_EQ(handlers.args, (std::vector<int>{7, 0, 9}));
}

TEST_F(EngineInput, AButtonPressedInItsFirstFrameComesBackToItsSize) {
  // The button appears between frames (a panel shown by a tween or a
  // routine); the player's press lands in the very next frame.
  engine_.Frame(kFrame);
  Object& b = Element("Fresh", {0, 0}, {100, 100});
  b.AddComponent<Image>();
  b.AddComponent<Button>();
  // Send queues the press before it runs the frame, so the press arrives in the first frame the
  // button lives through. The resting scale must be known by then, or the release has nothing
  // right to return to.
  Send(PointerEvent::Type::Down, kCentre);
  Send(PointerEvent::Type::Up, kCentre);
  EXPECT_TRUE(b.localScale() == (Vec3{1, 1, 1}))
      << "pressed before its Start, the button stayed at scale " << b.localScale().x;
  // The second press comes after the first frame, so it checks that the early one left no wrong
  // resting scale behind.
  Click(kCentre);
  EXPECT_TRUE(b.localScale() == (Vec3{1, 1, 1})) << "after a second press: " << b.localScale().x;
}

TEST_F(EngineInput, WorldObjectsWithABoxColliderTakeThePointerThroughTheMainCamera) {
  Object& camObj = scene().CreateObject("Main Camera");
  Camera& cam = camObj.AddComponent<Camera>();
  // The camera counts as the main one as soon as it is added, before a frame has run.
  ASSERT_EQ(engine_.mainCamera(), &cam);
  Object& cell = scene().CreateObject("Cell");
  cell.SetLocalPosition({1, 2, 0});
  cell.AddComponent<BoxCollider>();
  cell.AddComponent<Tap>("Cell", kWantsClick | kWantsDrag);
  Object& turned = scene().CreateObject("Turned");
  turned.SetLocalPosition({-1, -2, 0});
  turned.SetLocalRotation(45);
  // Twice as long as it is high and turned by 45 degrees, so a test against an upright box gives
  // other answers than one in the box's own axes.
  turned.SetLocalScale({2, 1, 1});
  turned.AddComponent<BoxCollider>();
  turned.AddComponent<Tap>("Turned");
  engine_.Frame(kFrame);
  // Goes through the camera, so the cases can be written in world units and hold for any zoom. It
  // uses cam by reference and must not be called once the camera object is destroyed.
  auto screen = [&](Vec2 w) {
    const Vec3 s = cam.WorldToScreenPoint({w.x, w.y, 0});
    return Vec2{s.x, s.y};
  };
  // A point 0.9 along the 45 degree axis has this offset, about 0.636, in both x and y. It is
  // inside the half length of 1, while an unturned box, 0.5 high from its centre, would miss it.
  const float d = 0.9f * 0.70710678f;

  struct Case {
    const char* name;
    Vec2 world;
    const char* receiver;
  };
  // The last point lies 0.9 to the right of the turned box. In the box's axes that is about 0.636
  // along and 0.636 across, beyond its half height of 0.5, so it misses although an unturned box
  // would be hit.
  const Case cases[] = {
      {"cell centre", {1, 2}, "Cell"},
      {"inside the cell's edge", {1.45f, 2.45f}, "Cell"},
      {"outside the cell", {1.6f, 2}, nullptr},
      {"along the turned, stretched box", {-1 + d, -2 + d}, "Turned"},
      {"across it, beyond its height", {-1 + 0.9f, -2}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(screen(c.world));
    Journal want;
    if (c.receiver)
      for (const char* e : {"Down", "Up", "Click"}) want.push_back(std::string(c.receiver) + "." + e);
    EXPECT_EQ(Take(), want);
  }

  // A world drag.
  Send(PointerEvent::Type::Down, screen({1, 2}));
  // The 30 pixels are added after the conversion to the screen, because the drag limit is measured
  // in pixels and not in world units.
  Send(PointerEvent::Type::Move, screen({1, 2}) + Vec2{0, 30});
  Send(PointerEvent::Type::Up, screen({1, 2}) + Vec2{0, 30});
  EXPECT_EQ(Take(), (Journal{"Cell.Down", "Cell.BeginDrag", "Cell.Drag", "Cell.Up", "Cell.EndDrag"}));

  // The UI is in front of the world.
  Element("Panel", screen({1, 2}) - kCentre, {40, 40}).AddComponent<Image>();
  engine_.Frame(kFrame);
  Click(screen({1, 2}));
  EXPECT_EQ(Take(), Journal{});
  scene().Destroy(scene().Find("Canvas"));
  engine_.Frame(kFrame);
  Click(screen({1, 2}));
  EXPECT_EQ(Take(), (Journal{"Cell.Down", "Cell.Up", "Cell.Click"}));

  // Without a main camera the world takes nothing.
  const Vec2 cellOnScreen = screen({1, 2});
  scene().Destroy(&camObj);
  engine_.Frame(kFrame);
  EXPECT_EQ(engine_.mainCamera(), nullptr);
  Click(cellOnScreen);
  EXPECT_EQ(Take(), Journal{});
}

// Sees Enter only when no button used it up.
class EnterWatcher : public Component {
 public:
  // Counts the frames in which Enter was seen as newly pressed. A key that a focused button has
  // used must not raise it.
  int seen = 0;
  void Update() override { seen += engine().input().keyDown(Key::Enter); }
};

// Four buttons can be pressed: TopLeft, TopRight, Middle and Low. The others each fail for one
// reason: inactive, above the screen (centre at y = 1080), not interactable, or covered at the
// centre by Sticker. Panel covers the canvas once a test shows it, since it is the last child. The
// arg of each button tells from handlers().args which one was pressed.
class ButtonKeys : public EngineInput {
 protected:
  // Buttons named by their handler's arg: 1…9 pressable, others not.
  void SetUp() override {
    engine_.registry().Register<EnterWatcher>("EnterWatcher");
    const auto file = dir_.path() / "keys.json";
    // Doubled braces come out of fmt as single ones. extra goes in right behind the rect, so it
    // has to bring its own leading comma.
    auto button = [](const char* name, int x, int y, int arg, const char* extra = "") {
      return fmt::format(R"({{"name": "{}", "rect": {{"pos": [{}, {}], "size": [120, 60]}}{}, "components": [{{"type": "Image"}},
        {{"type": "Button", "onClick": {{"target": "/Handlers", "handler": "Hit", "arg": {}}}}}]}})",
                         name, x, y, extra, arg);
    };
    std::ofstream(file) << R"({"objects": [
      {"name": "Handlers", "components": [{"type": "Clicker"}, {"type": "EnterWatcher"}]},
      {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [)"
                        << button("TopRight", 100, 300, 2) << "," << button("TopLeft", -100, 290, 1) << ","
                        << button("Middle", 0, 0, 3) << "," << button("Low", -150, -300, 4) << ","
                        << button("Hidden", 150, 0, 20, R"(, "active": false)") << ","
                        << button("OffScreen", 0, 600, 21) << ","
                        << R"({"name": "Dull", "rect": {"pos": [150, -150], "size": [120, 60]}, "components": [{"type": "Image"},
        {"type": "Button", "interactable": false, "onClick": {"target": "/Handlers", "handler": "Hit", "arg": 22}}]},)"
                        << button("Covered", -150, -150, 23) << ","
                        << R"({"name": "Sticker", "rect": {"pos": [-150, -150], "size": [40, 40]}, "components": [{"type": "Image"}]},
        {"name": "Panel", "active": false, "rect": {"anchor": "stretch"}, "components": [{"type": "Image"}], "children": [)"
                        << button("PanelOk", 0, -100, 5) << "," << button("PanelClose", 150, 200, 6) << R"(]}
      ]}
    ]})";
    ASSERT_NO_FATAL_FAILURE(BuildScene(file));
  }
  // Queues the key and runs the frame that handles it, so focus and handler calls can be checked
  // right after.
  void Key(Key k) {
    input().PressKey(k);
    engine_.Frame(kFrame);
  }
  // An empty string stands for no focus, which lets the tests compare names without a null check;
  // Hovered does the same.
  std::string Focused() {
    Button* b = input().focus().focused();
    return b ? b->object().name() : "";
  }
  std::string Hovered() {
    Button* b = input().focus().hovered();
    return b ? b->object().name() : "";
  }
  Clicker& handlers() { return *scene().Find("Handlers")->GetComponent<Clicker>(); }
  int entersSeen() { return scene().Find("Handlers")->GetComponent<EnterWatcher>()->seen; }
  Vec3 ScaleOf(const char* name) { return scene().Find(std::string("Canvas/") + name)->localScale(); }
};

TEST_F(ButtonKeys, TabWalksThePressableButtonsInReadingOrderAndShiftTabBack) {
  // TopLeft is 10 pixels lower than TopRight and still comes first, so a small difference in
  // height counts as the same row. The fifth Tab goes round to the start.
  const std::vector<std::string> tab = {"TopLeft", "TopRight", "Middle", "Low", "TopLeft"};
  for (const std::string& want : tab) {
    Key(Key::Tab);
    EXPECT_EQ(Focused(), want);
  }
  // Goes on from TopLeft, where the Tab loop ended, so the first step back already has to wrap
  // round to Low.
  for (const std::string want : {"Low", "Middle", "TopRight", "TopLeft", "Low"}) {
    Key(Key::BackTab);
    EXPECT_EQ(Focused(), want);
  }
  std::vector<std::string> order;
  // Asks for the order directly, which shows that the skipped buttons are missing from the list
  // itself and not just passed over by the key.
  for (Button* b : ButtonFocus::Order(scene(), engine_)) order.push_back(b->object().name());
  EXPECT_EQ(order, (std::vector<std::string>{"TopLeft", "TopRight", "Middle", "Low"}))
      << "hidden, off screen, not interactable and covered buttons take no focus";
  // From no focus, Shift+Tab starts at the end.
  input().focus().Focus(nullptr);
  Key(Key::BackTab);
  EXPECT_EQ(Focused(), "Low");
}

TEST_F(ButtonKeys, EnterPressesTheFocusedButtonAndOtherwiseIsLeftToTheComponents) {
  // Nothing has the focus yet, so this Enter must reach EnterWatcher and press no button.
  Key(Key::Enter);
  EXPECT_EQ(entersSeen(), 1) << "with no focus, Enter belongs to the components";
  EXPECT_TRUE(handlers().args.empty());
  Key(Key::Tab);
  Key(Key::Tab);
  Key(Key::Enter);
  // Two Tabs lead to TopRight, whose arg is 2. The watcher's count stays at 1, since the button
  // used this Enter up.
  EXPECT_EQ(handlers().args, std::vector<int>{2});
  EXPECT_EQ(entersSeen(), 1) << "the Enter that pressed a button reached a component too";
  EXPECT_EQ(Focused(), "TopRight") << "a button that stays pressable keeps the focus";
  // The board's keys take the keyboard back, and the next Enter is theirs.
  Key(Key::Left);
  EXPECT_EQ(Focused(), "");
  Key(Key::Enter);
  EXPECT_EQ(entersSeen(), 2);
  EXPECT_EQ(handlers().args, std::vector<int>{2});
  // A click hands the pointer back: the focus goes.
  Key(Key::Tab);
  ASSERT_EQ(Focused(), "TopLeft");
  // The centre of the screen is Middle, so the click adds its 3 while the focus leaves TopLeft.
  Click(kCentre);
  EXPECT_EQ(Focused(), "");
  EXPECT_EQ(handlers().args, (std::vector<int>{2, 3}));
}

TEST_F(ButtonKeys, APanelOnTopKeepsTheFocusToItselfAndTakesItFromWhatItCovers) {
  Key(Key::Tab);
  ASSERT_EQ(Focused(), "TopLeft");
  scene().Find("Canvas/Panel")->SetActive(true);
  // The focus is dropped by this frame alone, without a key or a click, because the button that
  // had it is no longer reachable.
  engine_.Frame(kFrame);
  EXPECT_EQ(Focused(), "") << "a covered button kept the focus";
  // PanelClose is 300 pixels higher than PanelOk and so comes first. The third Tab wraps within
  // the panel instead of going on to the covered buttons.
  for (const std::string want : {"PanelClose", "PanelOk", "PanelClose"}) {
    Key(Key::Tab);
    EXPECT_EQ(Focused(), want);
  }
  Key(Key::Enter);
  EXPECT_EQ(handlers().args, std::vector<int>{6});
  scene().Find("Canvas/Panel")->SetActive(false);
  engine_.Frame(kFrame);
  EXPECT_EQ(Focused(), "") << "the focus stayed on a hidden panel";
  // With the panel hidden and the focus gone, Enter must not press PanelClose again, so the list
  // keeps its single 6.
  Key(Key::Enter);
  EXPECT_EQ(handlers().args, std::vector<int>{6});
}

TEST_F(ButtonKeys, TheMouseLightsTheButtonUnderItAndOnlyAChangeOfButtonQueuesAFrame) {
  const Vec2 middle = kCentre, low = kCentre + Vec2{-150, -300}, nothing{20, 480};
  struct Case {
    const char* name;
    Vec2 at;
    bool queues;
    const char* hovered;
  };
  // Each row starts from the button the row before left hovered, so the order matters. Moving to a
  // dull or covered button from empty screen is no change, because neither can be hovered, and so
  // queues nothing.
  const Case cases[] = {
      {"onto a button", middle, true, "Middle"},
      {"within it", middle + Vec2{40, 10}, false, "Middle"},
      {"off buttons", nothing, true, ""},
      {"along the empty screen", nothing + Vec2{0, 100}, false, ""},
      {"onto a dull button", kCentre + Vec2{150, -150}, false, ""},
      {"onto a covered one", kCentre + Vec2{-150, -150}, false, ""},
      {"straight onto another", low, true, "Low"},
      {"to the first", middle, true, "Middle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer tells whether the hovered button will change, and HasPending must agree, as a
    // frame is needed exactly then. The hover itself changes in the frame that follows.
    EXPECT_EQ(input().OfferHover(scene(), engine_, c.at), c.queues);
    EXPECT_EQ(input().HasPending(), c.queues);
    engine_.Frame(kFrame);
    EXPECT_EQ(Hovered(), c.hovered);
  }
  auto button = [&](const char* name) { return scene().Find(std::string("Canvas/") + name)->GetComponent<Button>(); };
  EXPECT_TRUE(button("Middle")->hovered() && button("Middle")->drawsSomething());
  EXPECT_FALSE(button("Low")->hovered() || button("Low")->drawsSomething()) << "the button left behind still glows";
  // Held, the button shrinks from the scale it rests at, whoever gave it.
  scene().Find("Canvas/Middle")->SetLocalScale({2, 2, 1});
  Send(PointerEvent::Type::Down, middle);
  // A button that remembered a scale of 1 from its start would shrink from 1 and return to it;
  // here both the held and the released scale must come from the (2, 2, 1) set just before.
  EXPECT_TRUE(ScaleOf("Middle") == (Vec3{2, 2, 1}) * Button::kHeldScale) << ScaleOf("Middle").x;
  Send(PointerEvent::Type::Up, middle);
  EXPECT_TRUE(ScaleOf("Middle") == (Vec3{2, 2, 1})) << ScaleOf("Middle").x;
  EXPECT_EQ(Hovered(), "Middle") << "a click under the mouse ends the hover";
  // True because there was a hover to end; Middle goes dark in the next frame.
  EXPECT_TRUE(input().LeaveHover(scene(), engine_));
  engine_.Frame(kFrame);
  EXPECT_EQ(Hovered(), "");
  // A panel opening under a still mouse takes the hover.
  input().OfferHover(scene(), engine_, middle);
  engine_.Frame(kFrame);
  ASSERT_EQ(Hovered(), "Middle");
  scene().Find("Canvas/Panel")->SetActive(true);
  // No mouse event is sent here. The frame itself must notice that the panel now covers Middle.
  engine_.Frame(kFrame);
  EXPECT_EQ(Hovered(), "");
  EXPECT_FALSE(button("Middle")->drawsSomething());
}

// Asked whether it takes the pointer by every hit test that passes it.
class Asked : public Component {
 public:
  // Mutable because PointerMask is const and still has to count. The mask of 0 asks for nothing,
  // so adding this component doesn't change who gets the pointer.
  mutable int times = 0;
  int PointerMask() const override {
    ++times;
    return 0;
  }
};

TEST_F(ButtonKeys, AStillMouseOffTheButtonsIsNotHitTestedEachFrameYetAButtonComingUnderItLights) {
  const Vec2 nothing{20, 480};
  Asked& asked = scene().Find("Canvas/Sticker")->AddComponent<Asked>();
  input().OfferHover(scene(), engine_, nothing);
  engine_.Frame(kFrame);
  ASSERT_EQ(Hovered(), "");
  // Reset after the frame that settled the hover, so what is counted from here on comes from the
  // 30 idle frames alone.
  asked.times = 0;
  for (int i = 0; i < 30; ++i) engine_.Frame(kFrame);
  EXPECT_EQ(asked.times, 0) << "the screen was hit-tested again under a mouse over no button";
  // A button that comes under the still mouse lights in the next frame and
  // goes dark as it moves off, whatever moved it.
  Object& middle = *scene().Find("Canvas/Middle");
  // Puts Middle's centre exactly under the mouse. The position is an offset from the canvas
  // centre, hence the subtraction.
  middle.rect().anchoredPosition = nothing - kCentre;
  engine_.Frame(kFrame);
  EXPECT_EQ(Hovered(), "Middle");
  middle.rect().anchoredPosition = {0, 0};
  engine_.Frame(kFrame);
  EXPECT_EQ(Hovered(), "");
  Object& low = *scene().Find("Canvas/Low");
  // Low becomes a child while Panel is still inactive, so it can't light before SetActive shows
  // it. Panel shares the canvas's centre, so the same kind of offset puts Low under the mouse.
  low.SetParent(scene().Find("Canvas/Panel"));
  low.rect().anchoredPosition = nothing - kCentre;
  scene().Find("Canvas/Panel")->SetActive(true);
  engine_.Frame(kFrame);
  EXPECT_EQ(Hovered(), "Low") << "a button shown under the still mouse";
}

TEST_F(ButtonKeys, AButtonPassedOnTheWayBetweenTwoPlacesHeardGlows) {
  // Middle spans 210…330 × 450…510, Low 60…180 × 150…210; Dull and Covered
  // sit 150 below Middle's right and left.
  struct Case {
    const char* name;
    std::vector<Vec2> way;  // from the place heard before to where the pointer is
    bool passed;
    const char* hovered;
  };
  // Only the places heard are tested, not the lines between them, so a jump across Middle finds
  // nothing. A button counts as passed when a place on the way lies on it but the last does not;
  // leaving the button hovered at the start is no pass. Of two buttons passed, the later one
  // glows.
  const Case cases[] = {
      {"over a button", {{100, 480}, {250, 480}, {440, 490}}, true, "Middle"},
      {"back over it", {{440, 490}, {300, 470}, {100, 470}}, true, "Middle"},
      {"a jump across it", {{100, 480}, {440, 490}}, false, ""},
      {"ending on it", {{100, 480}, {250, 480}}, false, "Middle"},
      {"from it to the sky", {{270, 480}, {300, 480}, {20, 600}}, false, ""},
      {"past it", {{100, 560}, {250, 560}, {440, 560}}, false, ""},
      {"over two: the later", {{270, 600}, {270, 480}, {120, 180}, {20, 100}}, true, "Low"},
      {"over a dull button", {{420, 250}, {420, 330}, {420, 410}}, false, ""},
      {"over a covered one", {{120, 250}, {120, 330}, {120, 410}}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settles the hover at the first place of the way, so what an earlier case left glowing can't
    // decide this one.
    input().OfferHover(scene(), engine_, c.way.front());
    engine_.Frame(kFrame);
    // Starts as the opposite of what is wanted, so a call that forgot to set it would fail the
    // check.
    bool passed = !c.passed;
    input().OfferHoverAlong(scene(), engine_, c.way, &passed);
    EXPECT_EQ(passed, c.passed);
    engine_.Frame(kFrame);
    EXPECT_EQ(Hovered(), c.hovered);
  }
  // The place the way ended at, heard again a moment later, ends the glow.
  input().OfferHover(scene(), engine_, {100, 480});
  engine_.Frame(kFrame);
  bool passed = false;
  input().OfferHoverAlong(scene(), engine_, {{100, 480}, {250, 480}, {440, 490}}, &passed);
  engine_.Frame(kFrame);
  ASSERT_EQ(Hovered(), "Middle");
  // A way of one place has nothing in between, so passed is false, yet the call still reports a
  // change: Middle's glow has to end.
  EXPECT_TRUE(input().OfferHoverAlong(scene(), engine_, {{440, 490}}, &passed));
  EXPECT_FALSE(passed);
  engine_.Frame(kFrame);
  EXPECT_EQ(Hovered(), "");
}

// A button whose click plays an animation that swells it, as the delete
// tool's shake does, pressed again and again while the animation runs: a
// press must not take a swollen moment for the scale the button rests at.
class Swell : public Component {
 public:
  // The handler starts the animation on the object it sits on, so that object must carry an
  // Animator with a trigger named swell.
  const HandlerTable* Handlers() const override {
    static const HandlerTable table = {{"Swell", [](Component& c, int) {
                                          c.object().GetComponent<Animator>()->SetTrigger("swell");
                                        }}};
    return &table;
  }
};

TEST_F(EngineInput, PressesDuringAButtonsOwnAnimationLeaveItAtItsRestScale) {
  engine_.registry().Register<Swell>("Swell");
  const auto file = dir_.path() / "swell.json";
  // The clip raises the scale from 1 to 1.12 at 0.15 s, which is frame 9, and lets it sink back to
  // 1 by 0.6 s, frame 36. The button points at its own object, so each click starts the swell on
  // the scale the press also changes.
  std::ofstream(file) << R"({"objects": [{"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"name": "Tool", "rect": {"size": [200, 80]}, "components": [{"type": "Image"}, {"type": "Swell"},
      {"type": "Button", "onClick": {"target": "/Canvas/Tool", "handler": "Swell"}},
      {"type": "Animator", "triggers": {"swell": "swell"}, "clips": {"swell": {"length": 0.6,
        "tracks": [{"property": "scale", "keys": [[0, 1], [0.15, 1.12], [0.6, 1]]}]}}}]}]}]})";
  ASSERT_NO_FATAL_FAILURE(BuildScene(file));
  Object& tool = *scene().Find("Canvas/Tool");
  struct Press {
    int framesBefore, framesHeld;
  };
  // Frames of 1/60 s: pressed at the swell's peak, held across its end,
  // held through a whole swell, pressed and let go within one frame.
  const Press presses[] = {{0, 1}, {9, 3}, {20, 25}, {5, 40}, {30, 0}, {0, 0}, {34, 2}, {1, 60}, {0, 1}};
  for (const Press& p : presses) {
    for (int i = 0; i < p.framesBefore; ++i) engine_.Frame(kFrame);
    // Pushed directly instead of through Send, which would add a frame. With framesHeld at 0, Down
    // and Up wait in the queue together and the single frame below handles both.
    input().Push({PointerEvent::Type::Down, kCentre});
    for (int i = 0; i < p.framesHeld; ++i) engine_.Frame(kFrame);
    input().Push({PointerEvent::Type::Up, kCentre});
    engine_.Frame(kFrame);
  }
  // 60 frames are a full second, longer than the 0.6 s clip, so the last swell is over and what
  // remains is the resting scale.
  for (int i = 0; i < 60; ++i) engine_.Frame(kFrame);
  EXPECT_NEAR(tool.localScale().x, 1, 1e-4) << "the button took a swollen scale for its rest";
}

}  // namespace
}  // namespace tessoro::platform
