// Pointer input: the backend feeds raw pointer and key events; the engine
// turns them into tap, drag begin / move / end and drop calls on the
// topmost component under the pointer that wants them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <optional>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/button_focus.h"

namespace tessoro::platform {

struct PointerEvent {
  // Hover: a mouse over the window with no button held (a point off the
  // screen when it leaves); touch never hovers.
  enum class Type { Down, Move, Up, Hover };
  Type type;
  Vec2 screen;         // design pixels, y up, origin bottom-left
  bool mouse = false;  // a mouse rather than a finger
};

// The keys the game listens to: the phone's back key (Escape on a
// keyboard), the key that shows the analytics events (F3), and the keys of
// play on the board (arrows move the target cell, Space turns the piece,
// Enter places it, D deletes it, B drops the bomb).
enum class Key : unsigned {
  Back = 1,
  Events = 2,
  Left = 4,
  Right = 8,
  Up = 16,
  Down = 32,
  Space = 64,
  // Enter presses the focused button first and is used up then, so the
  // board sees Enter only when no button has the focus.
  Enter = 128,
  D = 256,
  B = 512,
  // Tab and Shift+Tab move the button focus; P pauses and resumes a game.
  Tab = 1024,
  BackTab = 2048,
  Pause = 4096,
};

class Button;

class Input {
 public:
  Input();
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Backend side.
  void Push(PointerEvent e) { queue_.push_back(e); }
  void SetTouchCount(int n) { touchCount_ = n; }
  void PressKey(Key k) { keysPending_ |= static_cast<unsigned>(k); }

  // Game side (what components read during a frame).
  Vec2 mousePosition() const { return pointer_; }
  int touchCount() const { return touchCount_; }
  // Pressed since the last frame.
  bool keyDown(Key k) const { return (keysThisFrame_ & static_cast<unsigned>(k)) != 0; }
  // keyDown, and the press is used up: the screen that answers a back
  // press is the only one that sees it this frame.
  bool TakeKey(Key k) {
    const bool down = keyDown(k);
    keysThisFrame_ &= ~static_cast<unsigned>(k);
    return down;
  }
  bool pointerHeld() const { return pressed_; }
  // Pointer events dispatched so far: a change says the mouse or a finger
  // was used since the caller last looked.
  unsigned pointerEvents() const { return pointerEvents_; }
  bool dragging() const { return dragging_; }
  // The press under way (or the last one) came from a mouse, not a finger.
  bool mouse() const { return mouse_; }

  // The keyboard focus and the mouse hover over the buttons.
  ButtonFocus& focus() { return focus_; }
  const ButtonFocus& focus() const { return focus_; }
  // A mouse moved over the window with no button held: queues a Hover event
  // only when the button under it differs from the one hovered, so motion
  // that changes nothing wakes no frame. Returns whether it queued one.
  bool OfferHover(Scene& scene, class Engine& engine, Vec2 screen);
  // The mouse went along `way` (ending where it is now) since the last place
  // offered: motion hints leave such gaps. The last button on the way, other
  // than the one lit and the one at its end, is hovered where it was passed,
  // so a quick pass over it still lights it, and *passed is set: the caller
  // offers the place again a moment later. Otherwise as OfferHover at the end.
  bool OfferHoverAlong(Scene& scene, class Engine& engine, const std::vector<Vec2>& way, bool* passed);
  // The mouse left the window, or a finger touched it: nothing is hovered.
  bool LeaveHover(Scene& scene, class Engine& engine);
  // End of frame: the focus and hover follow the screen as it now stands.
  void Settle(Scene& scene, class Engine& engine);
  // The scene may have changed outside a frame (a console command).
  void SceneChanged() { buttonRectsStale_ = true; }

  // The component that would take a pointer event at this point (the
  // topmost raycast target, then its nearest handler of the wanted kind).
  Component* HitTest(Scene& scene, class Engine& engine, Vec2 screen, int wants) const;
  // The topmost object under the point that takes the pointer at all.
  Object* HitObjectAt(Scene& scene, class Engine& engine, Vec2 screen) const;
  // Every button on a shown object, in tree order, covered or not.
  const std::vector<Button*>& Buttons(Scene& scene) const;

  // Engine side: runs the queued events through hit tests on the scene.
  void Dispatch(Scene& scene, class Engine& engine);
  bool HasPending() const { return !queue_.empty() || keysPending_ != 0; }
  void EndFrame() { keysThisFrame_ = 0; }

  // Pixels a press must travel before it becomes a drag.
  static constexpr float kDragThreshold = 8.f;

 private:
  struct Targets;
  const Targets& TargetsOf(Scene& scene) const;
  // Whether the point is within some button's rectangle, made again from
  // where the buttons are now when the last ones may be out of date.
  bool NearButton(Scene& scene, Vec2 screen);

  // Walking the tree for what the pointer can reach is done once for each
  // change of the tree, not at each hit test.
  mutable std::unique_ptr<Targets> targets_;
  std::vector<PointerEvent> queue_;
  ButtonFocus focus_;
  // Where the mouse hovers (none for touch or outside the window), and the
  // button the last queued Hover event will hover.
  std::optional<Vec2> hoverAt_;
  bool hoverQueued_ = false;
  Ref<Component> hoverQueuedFor_;
  // Where buttons are, kept from one frame to the next, so that motion
  // over none of them costs no hit test.
  std::vector<Rect> buttonRects_;
  bool buttonRectsStale_ = true;
  Vec2 pointer_{};
  Vec2 pressAt_{};
  int touchCount_ = 0;
  unsigned pointerEvents_ = 0;
  unsigned keysPending_ = 0;
  unsigned keysThisFrame_ = 0;
  bool pressed_ = false;
  bool mouse_ = false;
  bool dragging_ = false;
  Ref<Component> pressTarget_;
  Ref<Component> dragTarget_;
};

// What a component wants from the pointer (Component::PointerMask).
enum PointerWants : int { kWantsClick = 1, kWantsDrag = 2, kWantsDrop = 4 };

}  // namespace tessoro::platform
