// The keyboard focus and the mouse hover over buttons. Only a button the
// pointer could press now takes either: active, interactable, on screen and
// the top-most thing at its centre. So a panel or dialog on top keeps the
// focus among its own buttons, and the exit prompt, above every layer, keeps
// it from all of them.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace tessoro::platform {

class Button;
class Engine;
class Scene;

class ButtonFocus {
 public:
  // Every button that could be pressed now, in reading order: rows from the
  // top, each row from the left.
  static std::vector<Button*> Order(Scene& scene, Engine& engine);
  static bool CanPress(Scene& scene, Engine& engine, const Button& b);
  // The button a press at this point would reach, if it is one.
  static Button* At(Scene& scene, Engine& engine, Vec2 screen);
  // The screen rectangles of every shown, interactable button, covered or
  // not: a point in none of them is over no button.
  static std::vector<Rect> Rects(Scene& scene);
  // A pressable button bound to this handler.
  static Button* Bound(Scene& scene, Engine& engine, std::string_view handler);

  Button* focused() const;
  Button* hovered() const;

  // Tab (+1) and Shift+Tab (-1): the next button in order, round the end;
  // without a focus, the first or the last.
  void Move(Scene& scene, Engine& engine, int step);
  // Enter: presses the focused button; false when no button has the focus.
  bool PressFocused(Scene& scene, Engine& engine);
  void Focus(Button* b);
  void Hover(Button* b);
  // A focused button that can no longer be pressed (its screen went, a
  // panel opened over it) loses the focus; the hover goes to `underMouse`.
  void Settle(Scene& scene, Engine& engine, Button* underMouse);

 private:
  Ref<Component> focused_, hovered_;
};

}  // namespace tessoro::platform
