// The automation console's commands, one table for every front end: the
// headless session (app/headless_session.cpp), the window's --console and
// the browser page's hook. Every command answers exactly one line of JSON.

#include <cerrno>
#include <algorithm>
#include <typeinfo>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <map>
#include <optional>
#include <tuple>
#include <sstream>
#include <thread>

#include "app/bot.h"
#include "app/console_commands.h"
#include "platform/core/engine.h"
#include "board/macros.h"
#include "game/board_keys.h"
#include "game/combine_anim.h"
#include "game/cube.h"
#include "game/double_cubes.h"
#include "game/game_mng.h"
#include "game/landing_preview.h"
#include "game/single_cube.h"
#include "platform/app/application.h"
#include "platform/core/collider.h"
#include "platform/engine/frame_driver.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "services/admob.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/events_log_view.h"
#include "platform/services/ad_sandbox.h"
#include "platform/services/leaderboard_sandbox.h"
#include "platform/services/purchase_sandbox.h"
#include "services/game_center.h"
#include "services/purchaser.h"
#include "services/video_network_ad.h"
#include "economy/sound_mng.h"
#include "platform/locale/localization.h"
#include "platform/ui/input.h"

using namespace tessoro::platform;
using json = nlohmann::ordered_json;
using Common::CUBE_GENERATE_MODE;
using Common::CUBE_TYPE;

namespace {

// Turns a line of text into an action on the running game and a JSON reply. The line is split at
// whitespace, its first word is looked up in a table, its word count is checked, and a Console
// handler then reads the scene or feeds it input, stepping fixed frames of 1/60 s where an action
// needs them to take effect. A handler refuses by throwing, and the outermost call turns that into
// an ok: false reply; lines sent by the bot are caught one level lower. The pointer's kind and a
// held drag outlive a command, so the order of lines matters.
constexpr double kFrame = 1.0 / 60.0;

// Not derived from std::exception, so ConsoleCommands::Command can tell a refused line from an
// internal error and word the two replies differently.
struct CommandError {
  std::string what;
};

// Being noreturn, it can end a function that returns a value, as PieceTile and Set do, with no
// return statement after it.
[[noreturn]] void Fail(std::string what) { throw CommandError{std::move(what)}; }

long long ParseInt(const std::string& s, const char* what, long long lo, long long hi) {
  long long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole word must be used up: "12a" stops at the a and is refused. A number too big for long
  // long sets r.ec, so it gets this same message rather than the range one.
  if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) Fail(fmt::format("{}: \"{}\" is not a whole number", what, s));
  if (v < lo || v > hi) Fail(fmt::format("{}: {} is outside {} … {}", what, v, lo, hi));
  return v;
}

double ParseNumber(const std::string& s, const char* what) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // strtod also accepts "inf" and "nan", which isfinite turns away, and reports an overflow only
  // through errno, which is why errno is cleared first. An empty word needs its own test, because
  // there *end is already the terminator.
  if (s.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) Fail(fmt::format("{}: \"{}\" is not a number", what, s));
  return v;
}

// Declared ahead of its definition because Console::Line needs it.
std::vector<std::string> Split(const std::string& line);

using Words = std::vector<std::string>;

// A list rather than a map, so KeyNames gives the names in this order. It stands outside Console,
// where Key still means the enum and not the handler of that name.
const std::vector<std::pair<std::string, Key>> kKeys = {
    {"back", Key::Back}, {"events", Key::Events}, {"left", Key::Left},     {"right", Key::Right}, {"up", Key::Up},
    {"down", Key::Down}, {"space", Key::Space},   {"enter", Key::Enter},   {"d", Key::D},         {"b", Key::B},
    {"tab", Key::Tab},   {"backtab", Key::BackTab}, {"pause", Key::Pause},
};

// Builds "back|events|left|…" for both the usage of the key command and the reply to an unknown
// key, so a key added to kKeys shows up in both.
std::string KeyNames() {
  std::string names;
  for (auto& [name, k] : kKeys) names += (names.empty() ? "" : "|") + name;
  return names;
}

// Holds the handlers and the little state that lasts between lines. It borrows the engine,
// renderer and driver by reference, so all three must outlive it.
class Console {
 public:
  Console(Engine& e, Renderer& r, FrameDriver& d) : e_(e), r_(r), driver_(d) {}

  // Runs frames until the game scene is up (or gives up after a while).
  bool WaitForGame() {
    // The deadline is in real time, not game time, so a scene that never comes up cannot hold the
    // caller for much more than 20 seconds, however fast or slowly the frames run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      // Looked up again on each pass, since the instance can appear during any of the frames
      // stepped here.
      GameMng* g = GameMng::instance.get();
      if (g && g->beginView && g->beginView->activeSelf()) return true;
      driver_.Step(kFrame);
      // Yields the processor between frames, so the wait does not keep a core fully busy.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The word counts in the table include the command's name: "tap 5" has two words where tap wants
  // three, so it is answered with the usage "tap X Y" and the handler never sees it. Handlers may
  // therefore index a up to minWords without checking. The table row goes along so that a handler
  // can refuse with its own usage.
  json Run(const Words& a) {
    if (a.empty()) Fail("empty command");
    const auto& table = Commands();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return a[0] == c.name; });
    if (it == table.end()) Fail(fmt::format("unknown command \"{}\"", a[0]));
    if (a.size() < it->minWords || a.size() > it->maxWords) Refuse(*it);
    return (this->*(it->run))(a, *it);
  }

  // Set by the quit command and only reported through quitRequested; the caller has to poll it and
  // stop, as nothing in the console ends the program on it.
  bool quit = false;

 private:
  // One line as the bot sends it: a refused line is a reply, not a throw.
  json Line(const std::string& line) {
    // Catches refusals only. Any other exception passes through here and the bot's callback, so it
    // is not mistaken for a command that was merely turned down.
    try {
      return Run(Split(line));
    } catch (const CommandError& e) {
      return json{{"ok", false}, {"error", e.what}};
    }
  }
  static json Ok() { return json{{"ok", true}}; }
  // Handlers step through here, so console time moves in equal frames whatever the speed of the
  // machine.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) driver_.Step(kFrame);
  }
  // Handlers that need the game start here; the refusal covers the time before the scene exists,
  // so they can use the reference without a null check.
  GameMng& Game() {
    GameMng* g = GameMng::instance.get();
    if (!g) Fail("the game scene is not running");
    return *g;
  }
  // For commands whose forms differ in length, such as set, where the table can give only a loose
  // limit. As there, lo and hi count the command's name.
  static void Args(const Words& a, std::size_t lo, std::size_t hi, const char* usage) {
    if (a.size() < lo || a.size() > hi) Fail(fmt::format("usage: {}", usage));
  }

  // A command: its name, its usage (the reply to a line of the wrong
  // length, and to a word it does not know), how many words a line of it
  // has (the name included) and its handler.
  struct Command {
    const char* name;
    // A std::string and not a literal, because the row for key puts its usage together from
    // KeyNames at run time.
    std::string usage;
    std::size_t minWords, maxWords;
    // A pointer to a member function, called on the Console that runs the line. Each handler has
    // this one signature, so some leave the words or the row unnamed.
    json (Console::*run)(const Words&, const Command&);
  };
  static const std::vector<Command>& Commands();
  // Also for handlers to call: a line of the right length with an unknown word gets the same usage
  // reply as one of the wrong length.
  [[noreturn]] static void Refuse(const Command& c) { Fail(fmt::format("usage: {}", c.usage)); }

  // Console points are design pixels from the top-left; the engine's y grows up.
  Vec2 ToEngine(double x, double y) const { return {static_cast<float>(x), e_.screenSize().y - static_cast<float>(y)}; }
  // No bounds check, so a point off the screen is allowed; hover relies on that to say the mouse
  // has left. With a screen 1000 high, y 100 becomes 900 for the engine.
  Vec2 ParsePoint(const std::string& x, const std::string& y) const {
    return ToEngine(ParseNumber(x, "x"), ParseNumber(y, "y"));
  }

  json Frames(const Words& a, const Command&) {
    // The upper limit keeps the cast to int from overflowing. Zero is accepted and steps nothing.
    Step(static_cast<int>(ParseInt(a[1], "frames", 0, 10'000'000)));
    return Ok();
  }

  json Advance(const Words& a, const Command&) {
    const double s = ParseNumber(a[1], "advance");
    if (s < 0 || s > 86400) Fail("advance: seconds must be between 0 and 86400");
    // The small slack absorbs rounding: sixty additions of 1/60 may end just short of 1, and
    // without it "advance 1" could run a 61st frame. With 0 seconds the target is already past, so
    // no frame runs.
    const double until = e_.clock().gameTime + s - 1e-9;
    while (e_.clock().gameTime < until) Step();
    return Ok();
  }

  json SeedCmd(const Words& a, const Command&) {
    // Negative seeds are refused, because the cast to unsigned would turn them into huge ones.
    e_.random().Seed(static_cast<std::uint64_t>(ParseInt(a[1], "seed", 0, std::numeric_limits<long long>::max())));
    return Ok();
  }

  void Push(PointerEvent::Type t, Vec2 p) {
    // The mouse or touch kind is stamped on each event as it is pushed, so a change of pointer
    // affects later events only.
    e_.input().Push({t, p, mouse_});
    // held_ follows the last point pushed and is empty exactly when the last event was an Up. Drag
    // and Release depend on this, so pointer events should go through here and not straight to the
    // input.
    if (t == PointerEvent::Type::Up) held_.reset();
    else held_ = p;
  }

  void Click(Vec2 p) {
    // Down and Up are given a frame each, so the game sees a press in one frame and its release in
    // the next; a click therefore costs two frames.
    Push(PointerEvent::Type::Down, p);
    Step();
    Push(PointerEvent::Type::Up, p);
    Step();
  }

  static void CollectButtons(Object& o, std::vector<Button*>& out) {
    // An inactive object hides its whole subtree, so the walk stops there. A disabled button is
    // merely left out, and its children are still visited.
    if (!o.activeSelf() || o.destroyed()) return;
    if (auto* b = o.GetComponent<Button>(); b && b->enabled()) out.push_back(b);
    for (auto& ch : o.children()) CollectButtons(*ch, out);
  }

  // Two passes, so an object's own name wins over a handler's name wherever either sits in the
  // tree. The argument narrows only the second pass, where several buttons may share a handler and
  // differ by argument. Within a pass the first in tree order wins.
  Button* FindButton(const std::string& name, std::optional<int> arg) {
    std::vector<Button*> all;
    CollectButtons(e_.scene().root(), all);
    for (Button* b : all)
      if (b->interactable() && b->object().name() == name) return b;
    for (Button* b : all)
      if (b->interactable() && b->handlerName() == name && (!arg || (b->hasArg() && b->arg() == *arg))) return b;
    return nullptr;
  }

  json Press(const Words& a, const Command&) {
    std::optional<int> arg;
    if (a.size() == 3) arg = static_cast<int>(ParseInt(a[2], "press", INT32_MIN, INT32_MAX));
    Button* b = FindButton(a[1], arg);
    if (!b) Fail(fmt::format("no visible, interactable button named or bound to \"{}\"{}", a[1],
                             arg ? fmt::format(" with argument {}", *arg) : ""));
    // The press goes through the pointer at the button's centre rather than calling its handler,
    // so it takes the route a player's tap would.
    const Rect r = UiRect(b->object());
    const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    Component* hit = e_.input().HitTest(e_.scene(), e_, centre, kWantsClick);
    // Checked before any event is pushed: a button behind a popup is refused, and whatever covers
    // it does not receive the click by mistake.
    if (hit != b) {
      // The first test looked only for things that want a click; this one asks for the object
      // itself, to name the cover in the reply.
      Object* top = e_.input().HitObjectAt(e_.scene(), e_, centre);
      Fail(fmt::format("\"{}\" is covered by \"{}\" at its centre", a[1], top ? top->Path() : "nothing"));
    }
    Click(centre);
    return Ok();
  }

  json Tap(const Words& a, const Command&) {
    // Unlike press, this makes no check of what lies at the point, so a tap on empty space is
    // still ok.
    Click(ParsePoint(a[1], a[2]));
    return Ok();
  }

  // A drag; with "hold" the pointer stays down at the end until `release`.
  json Drag(const Words& a, const Command& c) {
    const bool hold = a.back() == "hold";
    // The table allows seven words, but only "hold" may be the seventh; without this a stray last
    // word would be taken for the step count.
    if (a.size() == 7 && !hold) Refuse(c);
    // A second Down without an Up would lose the drag in progress, so the caller must release
    // first.
    if (held_) Fail("the pointer is still held down: release it first");
    const Vec2 from = ParsePoint(a[1], a[2]), to = ParsePoint(a[3], a[4]);
    // The index just past the last word before "hold". "drag 0 0 9 9 20 hold" has 7 words, giving
    // 5, so a[5] = 20 is the step count; "drag 0 0 9 9 hold" has 6, giving 4, so the default of 10
    // applies.
    const std::size_t stepsAt = hold ? a.size() - 2 : a.size() - 1;
    const int steps = stepsAt == 5 ? static_cast<int>(ParseInt(a[5], "steps", 1, 1000)) : 10;
    Push(PointerEvent::Type::Down, from);
    Step();
    for (int i = 1; i <= steps; ++i) {
      // Counts from 1 so that the last step has t = 1 and the pointer arrives at the end point
      // before it is lifted. With 4 steps, t is 0.25, 0.5, 0.75 and 1, one frame each.
      const float t = static_cast<float>(i) / steps;
      Push(PointerEvent::Type::Move, from + (to - from) * t);
      Step();
    }
    // Leaves without an Up, so held_ keeps the end point for release to use.
    if (hold) return Ok();
    Push(PointerEvent::Type::Up, to);
    Step();
    return Ok();
  }

  json Release(const Words&, const Command&) {
    if (!held_) Fail("the pointer is not held down (drag … hold first)");
    // Lifts where the pointer last was. Push takes the point by value, so clearing held_ inside it
    // does no harm.
    Push(PointerEvent::Type::Up, *held_);
    Step();
    return Ok();
  }

  // Whether the console's pointer acts as a mouse or as a finger (the default).
  json PointerKind(const Words& a, const Command& c) {
    if (a[1] != "mouse" && a[1] != "touch") Refuse(c);
    // Stays in force for later commands, including those the bot sends, until changed again.
    mouse_ = a[1] == "mouse";
    return Ok();
  }

  json Key(const Words& a, const Command&) {
    // A linear search is enough for a dozen or so names, and an unknown one is answered with the
    // full list.
    const auto it = std::find_if(kKeys.begin(), kKeys.end(), [&](auto& k) { return k.first == a[1]; });
    if (it == kKeys.end()) Fail(fmt::format("unknown key \"{}\" (known: {})", a[1], KeyNames()));
    e_.input().PressKey(it->second);
    // The key is only queued up to here; the frame lets the game act on it before the reply.
    Step();
    return Ok();
  }

  // The mouse over the window with no button held (off the screen: it
  // left); says whether the hovered button changed, which alone wakes a frame.
  json Hover(const Words& a, const Command&) {
    const Vec2 at = ParsePoint(a[1], a[2]);
    // The answer is taken before the frame is stepped, so it speaks of this move alone and not of
    // what the frame then does.
    const bool changed = e_.input().OfferHover(e_.scene(), e_, at);
    Step();
    return json{{"ok", true}, {"changed", changed}};
  }

  // Screen rectangles (engine space: y up) of UI and world objects.
  static Rect BoundsOf(const Affine& m, Rect l) {
    // All four corners are transformed, as a rotation or a negative scale can make any of them the
    // outermost. A 2 by 1 rectangle at the origin turned a quarter left has corners (0,0), (0,2),
    // (-1,0) and (-1,2), which gives x -1, y 0, w 1, h 2.
    const Vec2 c[4] = {m.Apply({l.x, l.y}), m.Apply({l.xMax(), l.y}), m.Apply({l.x, l.yMax()}), m.Apply({l.xMax(), l.yMax()})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
      x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // UI objects are already in screen space, so no camera is involved, unlike the world objects
  // handled next.
  Rect UiRect(const Object& o) const { return BoundsOf(o.WorldMatrix(), o.LocalRect()); }
  Rect WorldToScreen(Rect w) const {
    Camera* cam = e_.mainCamera();
    if (!cam) Fail("no camera");
    return BoundsOf(cam->WorldToScreen(), w);
  }
  // Empty when the object has neither a collider nor a visible sprite; Locate then falls back to
  // its position or refuses.
  std::optional<Rect> WorldBounds(Object& o) const {
    std::optional<Rect> out;
    auto add = [&](Rect r) {
      if (!out) out = r;
      else {
        // The union of two rectangles: {0,0,2,2} and {1,1,3,1} give corners (0,0) and (4,2), so
        // {0,0,4,2}. Widths must be worked out from the far edges, not by comparing w and h.
        const float x0 = std::min(out->x, r.x), y0 = std::min(out->y, r.y);
        const float x1 = std::max(out->xMax(), r.xMax()), y1 = std::max(out->yMax(), r.yMax());
        out = Rect{x0, y0, x1 - x0, y1 - y0};
      }
    };
    // A box collider wins over the sprites, since it is the area that answers to the pointer; the
    // sprites of the children count only when there is none.
    if (auto* c = o.GetComponent<BoxCollider>())
      add(BoundsOf(o.WorldMatrix(), {c->offset.x - c->size.x / 2, c->offset.y - c->size.y / 2, c->size.x, c->size.y}));
    else {
      std::vector<SpriteRenderer*> rs;
      o.GetComponentsInChildren(rs);
      for (auto* r : rs)
        if (r->enabled() && r->sprite) add(r->bounds());
    }
    return out;
  }
  // Undoes ToEngine, so the reply can be used directly in tap or drag at x + w/2, y + h/2. The
  // upper edge in engine space is yMax: on a screen 1000 high, y 100 with h 50 comes out as 850.
  json RectJson(Rect screen) const {
    // Top-left corner, y down.
    return json{{"ok", true}, {"x", screen.x}, {"y", e_.screenSize().y - screen.yMax()}, {"w", screen.w}, {"h", screen.h}};
  }

  // Depth first, an object before its children, and the first match wins. Nothing below a hidden
  // object is looked at, so a visible namesake elsewhere can still be found.
  static Object* FindVisible(Object& o, const std::string& name) {
    if (!o.activeSelf() || o.destroyed()) return nullptr;
    if (o.name() == name) return &o;
    for (auto& ch : o.children())
      if (Object* f = FindVisible(*ch, name)) return f;
    return nullptr;
  }

  // which is 1 or 2. The result can be null when the tile itself is gone, so callers must check
  // it; a missing piece or a second tile on a single piece is refused here.
  Cube* PieceTile(GameMng& g, int which) {
    Object* piece = g.nextCube.get();
    if (!piece) Fail("no piece is on offer");
    if (auto* s = piece->GetComponent<SingleCube>()) {
      if (which != 1) Fail("the piece on offer has one tile");
      return s->myCubeScript.get();
    }
    if (auto* d = piece->GetComponent<DoubleCubes>()) return which == 1 ? d->myFirstCubeScript.get() : d->mySecondCubeScript.get();
    Fail("the piece on offer has no tiles");
  }

  json Locate(const Words& a, const Command&) {
    // The special forms come first, so an object called "piece" or starting with "cell:" cannot be
    // reached by its bare name here.
    const std::string& n = a[1];
    if (n.starts_with("cell:")) {
      int x = 0, y = 0;
      char comma = 0;
      std::istringstream in(n.substr(5));
      // Reading y in "1,2" runs to the end and sets eof, while in "1,2x" it stops at the x and the
      // cell is refused. The range test also guards the index computed below.
      if (!(in >> x >> comma >> y) || comma != ',' || !in.eof() || x < -2 || x > 2 || y < -2 || y > 2)
        Fail(fmt::format("\"{}\": a cell is cell:X,Y with X and Y in -2 … 2", n));
      GameMng& g = Game();
      // The list holds the 5 by 5 board only while a game is in play; indexing it before then
      // would run past its end.
      if (g.cubeList.size() != 25) Fail("there is no board (no game in play)");
      Cube* c = g.cubeList[GameMng::CoordinateToCubeListIndex(x, y)].get();
      if (!c) Fail("that cell is gone");
      return RectJson(WorldToScreen(c->HitArea()));
    }
    if (n == "piece" || n == "piece:1" || n == "piece:2") {
      GameMng& g = Game();
      if (n == "piece") {
        Object* p = g.nextCube.get();
        if (!p) Fail("no piece is on offer");
        // Measured over the whole piece, whereas piece:1 and piece:2 answer with the hit area of
        // one tile.
        auto b = WorldBounds(*p);
        if (!b) Fail("the piece has no shape");
        return RectJson(WorldToScreen(*b));
      }
      Cube* t = PieceTile(g, n == "piece:1" ? 1 : 2);
      if (!t) Fail("that tile is gone");
      return RectJson(WorldToScreen(t->HitArea()));
    }
    // A path names one of several objects of the same name.
    Object* o = n.find('/') != std::string::npos ? e_.scene().Find(n) : FindVisible(e_.scene().root(), n == "bomb" ? "BombBtn" : n);
    // A path lookup gets the same rule as a lookup by name: a hidden object counts as not found.
    if (o && !o->activeInHierarchy()) o = nullptr;
    if (!o) {
      // Last resort: the name may be that of a button's handler. Only interactable buttons are
      // considered, as for press.
      if (Button* b = FindButton(n, std::nullopt)) o = &b->object();
    }
    if (!o) Fail(fmt::format("nothing visible is named or bound to \"{}\"", n));
    if (o->isUI()) return RectJson(UiRect(*o));
    auto b = WorldBounds(*o);
    // An object with no shape is still somewhere, so it is answered as a rectangle of no size at
    // its position.
    if (!b) {
      const Vec3 p = o->position();
      b = Rect{p.x, p.y, 0, 0};
    }
    return RectJson(WorldToScreen(*b));
  }

  // Asked many times a second while a chain is watched: CombineAnim is final,
  // so comparing the exact type finds it, far cheaper than a cast of every
  // component in the tree.
  static int CountConnectors(Object& o) {
    int n = 0;
    // At most one per object, however many it carries. A destroyed object is not counted itself,
    // but its children are still visited, and hidden objects are counted too.
    if (!o.destroyed())
      n += std::any_of(o.components().begin(), o.components().end(),
                       [](const auto& c) { return typeid(*c) == typeid(CombineAnim); });
    for (auto& ch : o.children()) n += CountConnectors(*ch);
    return n;
  }

  // What the frame loop is asked for now (why it ticks or draws).
  json Demand() const {
    // wake can be infinite when nothing is scheduled, and JSON has no infinity, so it is sent as
    // null.
    const Engine::Demand d = e_.FrameDemand();
    return json{{"moving", d.moving},
                {"ambient", d.ambient},
                {"polling", d.polling},
                {"interacting", d.interacting},
                {"wake", std::isfinite(d.wake) ? json(d.wake) : json(nullptr)}};
  }

  // A default-built json is null, so a missing component reads as null and not as an empty path.
  static json PathOrNull(const Component* c) { return c ? json(c->object().Path()) : json(); }

  // The little a watcher of a drop asks many times a second: `state` builds
  // its whole reply, which costs the game far more than these four.
  json Progress(const Words&, const Command&) {
    GameMng& g = Game();
    return json{{"ok", true},
                {"status", Common::ToString(g.gameStatus)},
                {"merged", g.merged},
                {"resolving", g.resolving()},
                {"connectors", CountConnectors(e_.scene().root())}};
  }

  json State(const Words&, const Command&) {
    GameMng& g = Game();
    json board = json::array();
    // A cell that is gone still takes a slot, as 0, so a position in the array is always the index
    // in cubeList. set board takes its 25 values in the same order.
    for (auto& c : g.cubeList) board.push_back(c ? static_cast<int>(c->type) : 0);
    // Filled in below only if a piece is on offer. A double whose tile is gone lists fewer than
    // two values, so readers should go by kind and not by the count.
    json piece{{"kind", "none"}, {"values", json::array()}};
    if (Object* p = g.nextCube.get()) {
      if (auto* s = p->GetComponent<SingleCube>()) {
        piece["kind"] = "single";
        if (Cube* t = s->myCubeScript.get()) piece["values"].push_back(static_cast<int>(t->type));
      } else if (auto* d = p->GetComponent<DoubleCubes>()) {
        piece["kind"] = "double";
        for (Cube* t : {d->myFirstCubeScript.get(), d->mySecondCubeScript.get()})
          if (t) piece["values"].push_back(static_cast<int>(t->type));
      }
    }
    json screens = json::array();
    // A screen counts only if its parents are active too; its own flag alone would report screens
    // hidden inside a closed one.
    for (auto& [name, ref] : g.Screens())
      if (Object* o = ref.get(); o && o->activeInHierarchy()) screens.push_back(name);
    json events = json::array();
    if (AnalyticsManager* a = AnalyticsManager::Instance())
      for (auto& ev : a->TakeEvents()) events.push_back(ev);
    json sounds = json::array();
    if (SoundMng* m = SoundMng::Instance())
      for (auto& name : m->TakeStartedEffects()) sounds.push_back(name);
    // Holds cell indices, not flags: [3, 7] means the covers of cubeList[3] and cubeList[7] are
    // showing.
    json covered = json::array();
    for (std::size_t i = 0; i < g.cubeList.size(); ++i)
      if (Cube* c = g.cubeList[i].get(); c && c->invisible && c->invisible->activeSelf()) covered.push_back(i);
    return json{{"ok", true},
                {"status", Common::ToString(g.gameStatus)},
                {"mode", GameMng::ModeName(g.gameMode)},
                {"score", g.score},
                {"merged", g.merged},
                {"maxType", static_cast<int>(g.maxType)},
                {"board", board},
                {"piece", piece},
                {"screens", screens},
                {"coins", e_.store().GetInt(Common::Macros::kUserSettingsCoins)},
                {"oneDropScore", g.oneDropScore},
                {"generateNewCubesOneDrop", g.generateNewCubesOneDrop},
                {"resolving", g.resolving()},
                {"leading", g.leading()},
                {"connectors", CountConnectors(e_.scene().root())},
                {"events", events},
                {"music", e_.store().GetInt(Common::Macros::kUserSettingsMusic)},
                {"language", Localization::CurrentLanguage()},
                {"countDown", g.countDown},
                {"realTime", e_.clock().realTime},
                {"ticks", driver_.ticks()},
                {"presents", driver_.presents()},
                {"demand", Demand()},
                {"covered", covered},
                {"target", Target()},
                {"preview", Preview()},
                {"sounds", sounds},
                {"prices", json{{"delete", g.DeleteNeedCoins()}, {"bomb", g.UseBombNeedCoins()}}},
                {"hiscore", HighScore(g)},
                {"labels", Labels()},
                {"ad", AdShowing()},
                {"banner", BannerShowing()},
                {"admobInterstitialLoaded", AdmobInterstitialLoaded()},
                {"videoNetworkReady", VideoNetworkReady()},
                {"rewardReady", g.RewardIsReady()},
                {"purchase", PurchaseShowing()},
                {"focus", PathOrNull(e_.input().focus().focused())},
                {"hover", PathOrNull(e_.input().focus().hovered())},
                {"business", Business()},
                {"signedIn", SignedIn()},
                {"leaderboard", BoardScores()},
                {"eventsLog", EventsLog()},
                {"gainCoins", g.gainCoins},
                {"rewardVideoType", static_cast<int>(g._rewardVideoType)},
                {"isShowedVideo", g.isShowedVideo},
                {"bonusTimes", g.bonusTimes},
                {"owned", json{{"remove_ad", e_.store().GetInt(Common::Macros::kUserSettingsRemovedAd) == 1},
                               {"double_coins", e_.store().GetInt(Common::Macros::kUserSettingsDoubleCoins) == 1}}}};
  }

  // The keyboard's target cell and whether it shows.
  json Target() {
    // Found anew at each call, so nothing is kept across a change of scene; without the object or
    // its component the reply is null.
    Object* o = e_.scene().Find("BoardTarget");
    auto* k = o ? o->GetComponent<BoardKeys>() : nullptr;
    if (!k) return nullptr;
    return json{{"x", k->targetX}, {"y", k->targetY}, {"shown", k->shown()}};
  }

  // The board cells the landing preview lights, in list order of the marks.
  json Preview() {
    Object* o = e_.scene().Find("LandingPreview");
    auto* p = o ? o->GetComponent<LandingPreview>() : nullptr;
    return p ? json(p->lit()) : json(nullptr);
  }

  std::string PurchaseShowing() {
    Object* o = e_.scene().Find("StoreSandbox");
    auto* s = o ? o->GetComponent<PurchaseSandbox>() : nullptr;
    // A missing store reads as "none", the same word AdShowing gives without an ad sandbox, so
    // readers need no special case for it.
    return s ? s->showing() : "none";
  }

  json Business() {
    json out = json::array();
    if (AnalyticsManager* a = AnalyticsManager::Instance())
      for (auto& ev : a->TakeBusinessEvents()) out.push_back(ev);
    return out;
  }

  // The scores the leaderboard stand-in keeps for the game's board, best first.
  json BoardScores() {
    Object* o = e_.scene().Find("LeaderboardSandbox");
    auto* s = o ? o->GetComponent<LeaderboardSandbox>() : nullptr;
    json out = json::array();
    const Common::GameCenter* gc = Leaderboard();
    if (s)
      for (auto v : s->Scores(gc ? gc->leaderboard_tessoro_block : std::string())) out.push_back(v);
    return out;
  }

  // The on-screen events log: whether it shows and what its rows say.
  json EventsLog() {
    Object* o = e_.scene().Find("EventsLog");
    auto* v = o ? o->GetComponent<EventsLogView>() : nullptr;
    json rows = json::array();
    // The rows are read only while the log shows; a hidden log answers with an empty list.
    if (v && v->shown())
      for (auto& r : v->Rows()) rows.push_back(r);
    return json{{"shown", v && v->shown()}, {"rows", rows}};
  }

  static AdSandbox* SandboxOrNull() {
    AdsManager* m = AdsManager::Instance();
    // The cast gives null when the manager runs on some other ad implementation, so that case
    // reads the same as having no manager at all.
    return m ? dynamic_cast<AdSandbox*>(m->sdk()) : nullptr;
  }
  std::string AdShowing() {
    AdSandbox* box = SandboxOrNull();
    return box ? box->showing() : "none";
  }

  bool BannerShowing() {
    AdSandbox* box = SandboxOrNull();
    return box && box->bannerShowing();
  }

  bool AdmobInterstitialLoaded() {
    Object* o = e_.scene().Find("Admob");
    auto* admob = o ? o->GetComponent<Common::Admob>() : nullptr;
    return admob && admob->interstitial && admob->interstitial->IsLoaded();
  }

  Common::GameCenter* Leaderboard() {
    Object* o = e_.scene().Find("GameCenter");
    return o ? o->GetComponent<Common::GameCenter>() : nullptr;
  }
  bool SignedIn() {
    const Common::GameCenter* gc = Leaderboard();
    return gc && gc->loginSuccessful;
  }

  bool VideoNetworkReady() {
    Object* o = e_.scene().Find("VideoNetworkAd");
    auto* net = o ? o->GetComponent<Common::VideoNetworkAd>() : nullptr;
    return net && net->AdIsReady();
  }

  int32_t HighScore(const GameMng& g) {
    // Each mode keeps its own best score under its own key, so the value changes with the mode of
    // the current game.
    switch (g.gameMode) {
      case GameMng::GAME_MODE::Normal: return e_.store().GetInt(Common::Macros::kUserSettingsNormalScore);
      case GameMng::GAME_MODE::Invisible: return e_.store().GetInt(Common::Macros::kUserSettingsInvisibleScore);
      case GameMng::GAME_MODE::Time: return e_.store().GetInt(Common::Macros::kUserSettingsTimeScore);
    }
    return 0;
  }

  // The text of every visible label by object name; a name that several
  // visible labels share is given with its parent's ("CoinView/Value").
  json Labels() {
    std::vector<std::tuple<std::string, std::string, std::string>> found;  // name, parent/name, text
    // A std::function, because the lambda has to call itself.
    std::function<void(Object&)> walk = [&](Object& o) {
      if (!o.activeSelf() || o.destroyed()) return;
      if (auto* t = o.GetComponent<Text>(); t && t->enabled())
        found.emplace_back(o.name(), (o.parent() ? o.parent()->name() + "/" : "") + o.name(), t->text());
      for (auto& ch : o.children()) walk(*ch);
    };
    walk(e_.scene().root());
    // Counted only after the whole walk, since whether a name is shared is not known until every
    // label has been seen. With one "Title" and two "Value" labels under CoinView and ScoreView,
    // the keys are "Title", "CoinView/Value" and "ScoreView/Value".
    std::map<std::string, int> count;
    for (auto& f : found) ++count[std::get<0>(f)];
    json out = json::object();
    for (auto& [name, qualified, text] : found) out[count[name] > 1 ? qualified : name] = text;
    return out;
  }

  // lo is 0 for board cells, where 0 empties the cell, and 1 for the tiles of a piece, which
  // cannot be empty.
  static CUBE_TYPE Value(const std::string& s, int lo) {
    return static_cast<CUBE_TYPE>(ParseInt(s, "value", lo, 7));
  }

  json Set(const Words& a, const Command&) {
    GameMng& g = Game();
    // Comes before the check below because coins live in the store and can be set from any screen
    // once the game scene is up.
    if (a[1] == "coins") {
      Args(a, 3, 3, "set coins N");
      e_.store().SetInt(Common::Macros::kUserSettingsCoins, static_cast<int32_t>(ParseInt(a[2], "coins", INT32_MIN, INT32_MAX)));
      return Ok();
    }
    // The board code below indexes 25 cells without further checks, so this must come first.
    if (!g.IsGaming() || g.cubeList.size() != 25) Fail("set board, piece and score need a game in play");
    if (a[1] == "score") {
      Args(a, 3, 3, "set score N");
      g.score = static_cast<int32_t>(ParseInt(a[2], "score", 0, INT32_MAX));
      return Ok();
    }
    if (a[1] == "board") {
      // 27 words: set, board and 25 values.
      Args(a, 27, 27, "set board V0 … V24 (25 values 0 … 7 in cell-list order)");
      std::vector<CUBE_TYPE> v;
      // All the values are parsed before the first cell is touched, so one bad value refuses the
      // line and leaves the board as it was.
      for (int i = 0; i < 25; ++i) v.push_back(Value(a[2 + i], 0));
      for (int i = 0; i < 25; ++i)
        if (Cube* c = g.cubeList[i].get()) {
          // An empty cell goes back to background mode rather than becoming a tile of value zero.
          // Cells that are gone are skipped.
          if (v[i] == CUBE_TYPE::ZERO) c->Generate(CUBE_GENERATE_MODE::BACKGROUND, CUBE_TYPE::ZERO, -1);
          else c->Generate(CUBE_GENERATE_MODE::DRAGANDDROP, v[i], -1);
        }
      return Ok();
    }
    if (a[1] == "piece") {
      // While a drop resolves, the game itself decides when the next piece comes; swapping one in
      // now would interfere with that.
      if (g.resolving()) Fail("a drop is being resolved; no piece can be offered now");
      if (a.size() >= 3 && a[2] == "single") {
        Args(a, 4, 4, "set piece single V");
        // Read before the old piece is destroyed, so a refused value leaves the offer unchanged.
        const CUBE_TYPE v = Value(a[3], 1);
        ReplacePiece(g, false);
        SetTile(PieceTile(g, 1), v);
        return Ok();
      }
      if (a.size() >= 3 && a[2] == "double") {
        Args(a, 5, 5, "set piece double V1 V2");
        const CUBE_TYPE v1 = Value(a[3], 1), v2 = Value(a[4], 1);
        // Keeps the rule that a double has two different values, also before anything is replaced.
        if (v1 == v2) Fail("the two tiles of a piece never share a value");
        ReplacePiece(g, true);
        // The new piece comes with values of its own, so the tiles are set only after it is in
        // nextCube, where PieceTile looks for them.
        SetTile(PieceTile(g, 1), v1);
        SetTile(PieceTile(g, 2), v2);
        return Ok();
      }
      Fail("usage: set piece single V | set piece double V1 V2");
    }
    Fail(fmt::format("cannot set \"{}\" (known: board, piece, coins, score)", a[1]));
  }

  void ReplacePiece(GameMng& g, bool dbl) {
    // The old piece is destroyed first, or it would stay in the scene once nextCube points to the
    // new one.
    if (Object* old = g.nextCube.get()) e_.scene().Destroy(old);
    g.nextCube = dbl ? g.GenerateDoubleCube() : g.GenerateSingleCube();
    if (!g.nextCube) Fail("the piece could not be created");
  }
  static void SetTile(Cube* t, CUBE_TYPE v) {
    // A tile that is gone is passed over in silence; the mode is the one used for filled board
    // cells.
    if (t) t->Generate(CUBE_GENERATE_MODE::DRAGANDDROP, v, -1);
  }

  json Settle(const Words& a, const Command&) {
    // Without an argument the limit is 60 seconds of game time, not real time.
    const double limit = a.size() == 2 ? ParseNumber(a[1], "settle") : 60;
    // A board that never settles must still give the console back.
    if (limit < 0 || limit > 3600) Fail(fmt::format("settle: {} is outside 0 … 3600 seconds", a[1]));
    const double until = e_.clock().gameTime + limit;
    GameMng& g = Game();
    int frames = 0;
    // A moment leading into the offer or the store is part of what follows a
    // drop or a press, and what it led into gets its first frame, as a
    // screen opened by a press does.
    bool ledIn = false;
    while (g.resolving() || g.leading() || ledIn || e_.Animating()) {
      // The one frame of what a moment led into is given even at the limit.
      if (e_.clock().gameTime >= until && !ledIn) Fail(fmt::format("still resolving or animating after {} s", limit));
      // Read before the frame so that the change can be seen after it. If leading goes from true
      // to false in this frame, ledIn holds for one more pass; that pass starts with leading
      // false, which clears it again.
      const bool leading = g.leading();
      Step();
      ++frames;
      ledIn = leading && !g.leading();
    }
    // Zero frames means the game was already at rest when asked.
    return json{{"ok", true}, {"frames", frames}};
  }

  AdSandbox* Sandbox() {
    AdSandbox* box = SandboxOrNull();
    if (!box) Fail("the ad sandbox is not running");
    return box;
  }

  // Steers the ad stand-in: whether ads fill, and the notification toast.
  json Ads(const Words& a, const Command& c) {
    if (a[1] != "fill" || (a[2] != "on" && a[2] != "off")) Refuse(c);
    // Lasts until changed; the flag is all that is set, so no frame is stepped.
    Sandbox()->fill = a[2] == "on";
    return Ok();
  }

  // Finds an object by name and its component of type T, and refuses if either is missing, so the
  // caller can use the pointer unchecked. The object's name also serves as the label in the
  // refusal.
  template <class T>
  T* Service(const char* object) {
    Object* o = e_.scene().Find(object);
    T* s = o ? o->GetComponent<T>() : nullptr;
    if (!s) Fail(fmt::format("the {} stand-in is not running", object));
    return s;
  }

  // The store stand-in: whether it initialises (and sells), a purchase
  // started as a buy button would, and the player's answer to its dialog.
  json Iap(const Words& a, const Command& c) {
    // Fetched for every form, so even "iap buy" is refused when the store sandbox is absent.
    auto* store = Service<PurchaseSandbox>("StoreSandbox");
    if (a[1] == "init" && (a[2] == "ok" || a[2] == "fail")) {
      store->online = a[2] == "ok";
      return Ok();
    }
    if (a[1] == "buy") {
      Object* p = e_.scene().Find("Purchaser");
      auto* purchaser = p ? p->GetComponent<Common::Purchaser>() : nullptr;
      if (!purchaser) Fail("the store is not running");
      // Goes through the game's own purchaser instead of the sandbox, so its side of a purchase is
      // exercised too. The dialog is then answered by a later "iap answer".
      purchaser->BuyProductID(a[2]);
      Step();
      return Ok();
    }
    if (a[1] == "answer" && (a[2] == "buy" || a[2] == "cancel")) {
      // False means no dialog was open; the line is refused rather than taken as an answer to a
      // later purchase.
      if (!store->Answer(a[2] == "buy")) Fail("no purchase is waiting for an answer");
      Step();
      return Ok();
    }
    Refuse(c);
  }

  // Ends the program the way a fault would, to test crash reporting.
  [[noreturn]] json Crash(const Words& a, const Command& c) {
    // The exception is caught and turned into a termination on the spot. Left to travel, it would
    // be caught in ConsoleCommands::Command and answered as an internal error, and the program
    // would go on.
    if (a[1] == "exception") {
      try {
        throw std::runtime_error("crash test asked for by the console");
      } catch (...) {
        std::terminate();  // as if nothing had caught it
      }
    }
    if (a[1] == "abort") std::abort();
    if (a[1] == "segv") std::raise(SIGSEGV);
    Refuse(c);
  }

  // Whether the leaderboard's sign-in (and its reports) succeed from now on.
  json Signin(const Words& a, const Command& c) {
    if (a[1] != "ok" && a[1] != "fail") Refuse(c);
    // Only the flag changes: a sign-in already made is not undone here.
    Service<LeaderboardSandbox>("LeaderboardSandbox")->online = a[1] == "ok";
    return Ok();
  }

  // Ends the playing rewarded video: watched to the end, skipped, or failed.
  json Video(const Words& a, const Command& c) {
    AdSandbox* box = Sandbox();
    bool done = false;
    // Each call says whether there was a video to end. An unknown word gets the usage, a known one
    // with nothing playing gets the refusal below, and no frame runs in either case.
    if (a[1] == "finish") done = box->FinishVideo();
    else if (a[1] == "skip") done = box->SkipVideo();
    else if (a[1] == "fail") done = box->FailVideo();
    else Refuse(c);
    if (!done) Fail("no rewarded video is playing");
    Step();
    return Ok();
  }

  // The notification toast: shown (the player may tap it) or viewed at once.
  json Notification(const Words& a, const Command& c) {
    AdSandbox* box = Sandbox();
    if (a[1] == "show") box->ShowNotificationNow();
    else if (a[1] == "view") box->ViewNotification();
    else Refuse(c);
    Step();
    return Ok();
  }

  // Whether the device counts as online; "device" goes back to its own tables.
  json Network(const Words& a, const Command& c) {
    Application& app = e_.app();
    // An override stays until "device" lifts it by passing nullopt, so a script that goes offline
    // must switch back itself.
    if (a[1] == "online") app.OverrideOnline(true);
    else if (a[1] == "offline") app.OverrideOnline(false);
    else if (a[1] == "device") app.OverrideOnline(std::nullopt);
    else Refuse(c);
    return Ok();
  }

  // The AdMob wrapper, which no screen calls: its banner and interstitial.
  json AdmobCmd(const Words& a, const Command& c) {
    auto* admob = Service<Common::Admob>("Admob");
    // The table lets two or three words through for every form, so each one checks its own count:
    // "admob load x" and a bare "admob banner" are both refused.
    if (a.size() == 2 && a[1] == "load") admob->LoadAds();
    else if (a.size() == 2 && a[1] == "gameover") admob->GameOver();
    else if (a.size() == 3 && a[1] == "banner" && a[2] == "show") admob->ShowBanner();
    else if (a.size() == 3 && a[1] == "banner" && a[2] == "hide") admob->HideBanner();
    else Refuse(c);
    Step();
    return Ok();
  }

  // The video-ad network wrapper, which no screen calls.
  json VideoNet(const Words& a, const Command& c) {
    auto* net = Service<Common::VideoNetworkAd>("VideoNetworkAd");
    if (a[1] == "load") net->LoadVideoNetworkAds();
    else if (a[1] == "show") net->ShowVideoAd();
    else if (a[1] == "reward") net->ShowRewardVideoAd();
    else Refuse(c);
    Step();
    return Ok();
  }

  json Bot(const Words& a, const Command&) {
    // The bot's lines come back into Run on this same Console while its own command is still
    // running, so they share the pointer kind and any held drag with the lines before and after
    // it.
    return RunBot(a, e_, [this](const std::string& line) { return Line(line); });
  }

  json Quit(const Words&, const Command&) {
    quit = true;
    return Ok();
  }

  json Screenshot(const Words& a, const Command&) {
    // Draws first, so the picture shows the scene as the last command left it and not an older
    // frame. No time passes, as nothing is stepped.
    e_.Render(true);
    std::string error;
    if (!r_.SavePng(a[1], &error)) Fail(fmt::format("cannot write \"{}\": {}", a[1], error));
    return Ok();
  }

  Engine& e_;
  Renderer& r_;
  FrameDriver& driver_;
  // Touch until the pointer command says otherwise.
  bool mouse_ = false;
  std::optional<Vec2> held_;  // where a held drag's pointer is down
};

// The one place where a command is registered: a new handler cannot be reached until it has a row
// here. The usage and the word counts must agree, since Run refuses by the counts and answers with
// the usage.
const std::vector<Console::Command>& Console::Commands() {
  // Stands for no upper limit. Such commands either check their own length, as set does, or ignore
  // extra words, as state and quit do.
  constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
  // Built once, on the first call, and shared by every Console.
  static const std::vector<Command> table = {
      {"frames", "frames N", 2, 2, &Console::Frames},
      {"advance", "advance SECONDS", 2, 2, &Console::Advance},
      {"seed", "seed N", 2, 2, &Console::SeedCmd},
      {"press", "press NAME [ARG]", 2, 3, &Console::Press},
      {"tap", "tap X Y", 3, 3, &Console::Tap},
      {"drag", "drag X1 Y1 X2 Y2 [STEPS] [hold]", 5, 7, &Console::Drag},
      {"release", "release", 1, 1, &Console::Release},
      {"pointer", "pointer mouse|touch", 2, 2, &Console::PointerKind},
      {"key", "key " + KeyNames(), 2, 2, &Console::Key},
      {"hover", "hover X Y", 3, 3, &Console::Hover},
      {"locate", "locate NAME", 2, 2, &Console::Locate},
      {"state", "state", 1, kAny, &Console::State},
      {"progress", "progress", 1, 1, &Console::Progress},
      {"set", "set board V0 … V24 | set piece single V | set piece double V1 V2 | set coins N | set score N", 2, kAny,
       &Console::Set},
      {"settle", "settle [MAX_SECONDS]", 1, 2, &Console::Settle},
      {"ads", "ads fill on|off", 3, 3, &Console::Ads},
      {"iap", "iap init ok|fail | iap buy ID | iap answer buy|cancel", 3, 3, &Console::Iap},
      {"crash", "crash exception|abort|segv", 2, 2, &Console::Crash},
      {"signin", "signin ok|fail", 2, 2, &Console::Signin},
      {"video", "video finish|skip|fail", 2, 2, &Console::Video},
      {"notification", "notification show|view", 2, 2, &Console::Notification},
      {"admob", "admob load | admob gameover | admob banner show|hide", 2, 3, &Console::AdmobCmd},
      {"network", "network online|offline|device", 2, 2, &Console::Network},
      {"videonet", "videonet load|show|reward", 2, 2, &Console::VideoNet},
      {"screenshot", "screenshot PATH", 2, 2, &Console::Screenshot},
      // The bot checks its own words: its refusals are replies to its own lines too.
      {"bot", "bot GAMES [Normal|Invisible|Time|any] [SEED] [JOURNAL]", 1, kAny, &Console::Bot},
      {"quit", "quit", 1, kAny, &Console::Quit},
  };
  return table;
}

// Splits at any run of whitespace and knows no quotes, so a screenshot path cannot contain a
// space. A blank line gives no words, which Run refuses as an empty command.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace

// Keeps Console, which lives in this file's unnamed namespace, out of the header.
struct ConsoleCommands::Impl {
  Impl(Engine& e, Renderer& r, FrameDriver& d) : console(e, r, d) {}
  Console console;
};

ConsoleCommands::ConsoleCommands(Engine& engine, Renderer& renderer, FrameDriver& driver)
    : impl_(std::make_unique<Impl>(engine, renderer, driver)) {}
// Defined here, where Impl is complete, because the unique_ptr needs the full type to delete it.
ConsoleCommands::~ConsoleCommands() = default;

// The outermost catch, so a failing command becomes a reply and the session goes on. CommandError
// is not a std::exception and needs its own clause; the second one covers errors thrown by the
// engine or the libraries.
nlohmann::ordered_json ConsoleCommands::Command(const std::string& line) {
  try {
    return impl_->console.Run(Split(line));
  } catch (const CommandError& e) {
    return json{{"ok", false}, {"error", e.what}};
  } catch (const std::exception& e) {
    return json{{"ok", false}, {"error", std::string("internal error: ") + e.what()}};
  }
}

// Still false while the line that asks to quit is being run up to its handler, so check it after
// each reply.
bool ConsoleCommands::quitRequested() const { return impl_->console.quit; }
bool ConsoleCommands::WaitForGame() { return impl_->console.WaitForGame(); }

