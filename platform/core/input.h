// Pointer input: the backend feeds raw pointer and key events; the engine
// turns them into tap, drag begin / move / end and drop calls on the
// topmost component under the pointer that wants them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace tessoro::platform {

struct PointerEvent {
  enum class Type { Down, Move, Up };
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
  Enter = 128,
  D = 256,
  B = 512,
};

class Input {
 public:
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

  // The component that would take a pointer event at this point (the
  // topmost raycast target, then its nearest handler of the wanted kind).
  Component* HitTest(Scene& scene, class Engine& engine, Vec2 screen, int wants) const;
  // The topmost object under the point that takes the pointer at all.
  Object* HitObjectAt(Scene& scene, class Engine& engine, Vec2 screen) const;

  // Engine side: runs the queued events through hit tests on the scene.
  void Dispatch(Scene& scene, class Engine& engine);
  bool HasPending() const { return !queue_.empty() || keysPending_ != 0; }
  void EndFrame() { keysThisFrame_ = 0; }

  // Pixels a press must travel before it becomes a drag.
  static constexpr float kDragThreshold = 8.f;

 private:

  std::vector<PointerEvent> queue_;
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
