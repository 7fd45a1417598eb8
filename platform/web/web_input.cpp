/*
 * Turns browser events into the engine's input: presses, drags, releases, hover, the touch count
 * and keys. Listen registers static callbacks with the object as their user data; they get it back
 * from that pointer, convert points through At and ToScreen, and pass the result to the engine's
 * Input. Touch and mouse keep separate state, so that a drag or a release counts only after a
 * press that was accepted here. The return values matter too: EM_TRUE stops the browser's own
 * handling of an event, EM_FALSE leaves it.
 */
#include "platform/web/web_input.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/core/engine.h"
#include "platform/ui/input.h"

namespace tessoro::platform {

namespace {

// clang-format off
// Calls fn(data) (fn a function of the table, as FunctionIndex gives it) on
// every `name` event of the window, and for "popstate"
// keeps one history entry of the page's own in front, so the browser's back
// gesture lands on the page instead of leaving it.
EM_JS(void, tessoro_listen_window, (const char* name, int fn, void* data), {
  const event = UTF8ToString(name);
  const call = (typeof getWasmTableEntry !== "undefined") ? getWasmTableEntry(fn) : wasmTable.get(fn);
  if (event === "popstate") window.history.pushState({tessoro: true}, "");
  window.addEventListener(event, () => {
    if (event === "popstate") window.history.pushState({tessoro: true}, "");
    call(data);
  });
});
// clang-format on

void BackPressed(void* input) { static_cast<WebInput*>(input)->Back(); }

}  // namespace

// In WebAssembly a function pointer is an index into the module's function table, which is what
// the JavaScript side looks up before it calls.
int FunctionIndex(void (*fn)(void*)) { return static_cast<int>(reinterpret_cast<std::intptr_t>(fn)); }

namespace {

// The order of the tests matters: keys matched above the repeat check come through on auto-repeat
// too, the letters below it only on the first press. A key without a match gives nullopt, and
// OnKey then leaves it to the browser.
std::optional<Key> KeyOf(const EmscriptenKeyboardEvent& e) {
  const std::string_view k = e.key;
  if (k == "Escape" || k == "GoBack" || k == "BrowserBack") return Key::Back;
  if (k == "F3") return Key::Events;
  if (k == "ArrowLeft") return Key::Left;
  if (k == "ArrowRight") return Key::Right;
  if (k == "ArrowUp") return Key::Up;
  if (k == "ArrowDown") return Key::Down;
  if (k == " ") return Key::Space;
  if (k == "Enter") return Key::Enter;
  // Shift turns Tab round here, so the engine sees two separate keys and needs no modifier.
  if (k == "Tab") return e.shiftKey ? Key::BackTab : Key::Tab;
  // Only the arrows repeat while held: a held D or B must not pay twice.
  if (e.repeat) return std::nullopt;
  if (k == "d" || k == "D") return Key::D;
  if (k == "b" || k == "B") return Key::B;
  if (k == "p" || k == "P") return Key::Pause;
  return std::nullopt;
}

}  // namespace

// The browser side holds this address from here on, so the object must stay where it is; copying
// is deleted for that reason too.
WebInput::WebInput(Engine& engine, std::string canvas) : engine_(engine), canvas_(std::move(canvas)) {
  Listen(this);
  tessoro_listen_window("popstate", FunctionIndex(BackPressed), this);
}

WebInput::~WebInput() { Listen(nullptr); }

// Registering and removing share one list of events and targets: a null `to` makes every callback
// null, which takes the handler off. An event added here is thereby also removed by the
// destructor.
void WebInput::Listen(WebInput* to) {
  const char* c = canvas_.c_str();
  auto touch = to ? OnTouch : nullptr;
  auto mouse = to ? OnMouse : nullptr;
  emscripten_set_touchstart_callback(c, to, true, touch);
  emscripten_set_touchmove_callback(c, to, true, touch);
  emscripten_set_touchend_callback(c, to, true, touch);
  emscripten_set_touchcancel_callback(c, to, true, touch);
  emscripten_set_mousedown_callback(c, to, true, mouse);
  emscripten_set_mouseleave_callback(c, to, true, mouse);
  // A drag may leave the canvas: its moves and its release still count.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, to, true, mouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, to, true, mouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, to, true, to ? OnKey : nullptr);
}

// The smaller ratio fits the whole design and the rest is split into two equal bars. With a 400 ×
// 800 design on a 1000 × 800 canvas the scale is 1 and ox is 300, so (500, 200) becomes (200,
// 600). A point in a bar falls outside the design: x = 100 gives -200, and it is not clamped.
Vec2 WebInput::ToScreen(Vec2 design, double cssW, double cssH, double x, double y) {
  const double scale = std::min(cssW / design.x, cssH / design.y);
  // A canvas without width or height would otherwise divide by zero.
  if (scale <= 0) return {0, 0};
  const double ox = (cssW - design.x * scale) / 2, oy = (cssH - design.y * scale) / 2;
  return {static_cast<float>((x - ox) / scale), design.y - static_cast<float>((y - oy) / scale)};
}

// The size is asked for at each event, so a resized page needs no notice here.
Vec2 WebInput::At(double x, double y) const {
  double w = 0, h = 0;
  emscripten_get_element_css_size(canvas_.c_str(), &w, &h);
  return ToScreen(engine_.screenSize(), w, h, x, y);
}

void WebInput::Back() { engine_.input().PressKey(Key::Back); }

EM_BOOL WebInput::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto& in = *static_cast<WebInput*>(self);
  Input& input = in.engine_.input();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const Vec2 at = in.At(t.clientX, t.clientY);
    const auto known = std::find(in.fingers_.begin(), in.fingers_.end(), t.identifier);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (known == in.fingers_.end()) in.fingers_.push_back(t.identifier);
      // Only a new touch can become the pointer. If fingers 1 and 2 are down and 1 lifts, finger 2
      // does not take over; its moves are ignored until it lifts, and the next finger to land is
      // the pointer.
      if (in.pointerFinger_ < 0) {
        in.pointerFinger_ = t.identifier;
        input.LeaveHover(in.engine_.scene(), in.engine_);
        input.Push({PointerEvent::Type::Down, at, false});
      }
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      if (t.identifier == in.pointerFinger_) input.Push({PointerEvent::Type::Move, at, false});
    } else {
      // The end and the cancel of a touch come here alike, so a press the system interrupts is
      // still released and does not stay down.
      if (known != in.fingers_.end()) in.fingers_.erase(known);
      if (t.identifier == in.pointerFinger_) {
        in.pointerFinger_ = -1;
        input.Push({PointerEvent::Type::Up, at, false});
      }
    }
  }
  input.SetTouchCount(static_cast<int>(in.fingers_.size()));
  // Taken: no scrolling, no zoom, and no mouse events made up after it.
  return EM_TRUE;
}

EM_BOOL WebInput::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto& in = *static_cast<WebInput*>(self);
  Input& input = in.engine_.input();
  const Vec2 at = in.At(e->clientX, e->clientY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      // Other buttons are left to the browser and do not start a press.
      if (e->button != 0) return EM_FALSE;
      in.mouseHeld_ = true;
      input.Push({PointerEvent::Type::Down, at, true});
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      // The listener is on the document, so a held drag goes on outside the canvas; without a
      // press the same move is only an offer to hover.
      if (in.mouseHeld_) input.Push({PointerEvent::Type::Move, at, true});
      else input.OfferHover(in.engine_.scene(), in.engine_, at);
      return EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      // A release counts only if the press began on the canvas, or the engine would get an Up
      // without a Down.
      if (e->button != 0 || !in.mouseHeld_) return EM_FALSE;
      in.mouseHeld_ = false;
      input.Push({PointerEvent::Type::Up, at, true});
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSELEAVE:
      // During a drag the pointer may leave and return, so the hover state is left alone until the
      // button is up.
      if (!in.mouseHeld_) input.LeaveHover(in.engine_.scene(), in.engine_);
      return EM_FALSE;
    default:
      return EM_FALSE;
  }
}

EM_BOOL WebInput::OnKey(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto& in = *static_cast<WebInput*>(self);
  const std::optional<Key> k = KeyOf(*e);
  if (!k) return EM_FALSE;
  in.engine_.input().PressKey(*k);
  // A key the game takes must not also act on the page, as Tab moves the focus and the arrows
  // scroll.
  return EM_TRUE;
}

}  // namespace tessoro::platform
