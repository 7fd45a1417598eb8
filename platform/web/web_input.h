// The page's input for the engine: touches (the first finger is the
// pointer, and every finger counts for the touch count), the mouse (a
// press, a drag, a hover), the keys the desktop takes, and the browser's
// back gesture as the back key. The canvas is expected to cover the page's
// viewport, so a point's place on the page is its place on the canvas.
#pragma once

#include <emscripten/html5.h>

#include <string>
#include <vector>

#include "platform/core/math.h"

namespace tessoro::platform {

class Engine;

// A function as JavaScript calls it from the WebAssembly's table.
int FunctionIndex(void (*fn)(void*));

class WebInput {
 public:
  WebInput(Engine& engine, std::string canvas);
  ~WebInput();
  WebInput(const WebInput&) = delete;
  WebInput& operator=(const WebInput&) = delete;

  // A page point (CSS pixels from the canvas's top-left) in design pixels,
  // y up, through the letterbox of a canvas of cssW × cssH.
  static Vec2 ToScreen(Vec2 design, double cssW, double cssH, double x, double y);
  // The browser went back: the back key, and the page stays.
  void Back();

 private:
  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  Vec2 At(double x, double y) const;
  // The page's events go to `to`, or nowhere (null).
  void Listen(WebInput* to);

  Engine& engine_;
  std::string canvas_;
  std::vector<long> fingers_;
  long pointerFinger_ = -1;  // the finger that is the pointer; -1: none
  bool mouseHeld_ = false;
};

}  // namespace tessoro::platform
