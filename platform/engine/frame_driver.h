// The frame driver: the one place that decides, for every front end, when
// the engine ticks, when a frame is drawn and presented, and how long the
// front end may sleep. It owns the passage of time: real time is the time
// source's, never capped; game time is capped after a stall (a debugger, a
// suspended process) but never for a sleep the driver chose itself.
//
// A tick is not a redraw: a frame is drawn only when its picture differs
// from the one on screen. Motion of something shown ticks at the full rate,
// endless motion that only draws the eye (a spinning hint) at a lower one;
// routines that poll a flag tick without drawing, and more slowly once
// nothing has happened for a while; timed waits sleep until they are due.
#pragma once

#include <cstdint>
#include <functional>

namespace tessoro::platform {

class Engine;

struct FrameDriverConfig {
  double frameInterval = 1.0 / 60;    // something shown moves
  double ambientInterval = 1.0 / 20;  // only endless motion is shown (a slow spin reads smoothly)
  double quietPollInterval = 0.25;    // polling, with nothing drawn for a while
  double quietAfter = 1.0;            // seconds without input or a drawn frame before that
  double maxGameStep = 0.1;           // game time a stall may add to one frame
};

class FrameDriver {
 public:
  // Monotonic seconds: the wall clock in a window, a fake one in tests.
  using TimeSource = std::function<double()>;

  FrameDriver(Engine& engine, TimeSource now, FrameDriverConfig config = {});

  // Ticks the engine when a tick is due (input waiting, a timed wait or
  // tween due, motion on screen) and presents the frame when it changed.
  // Returns whether it ticked.
  bool Pump();
  // Seconds the front end may wait for events before the next Pump; +inf
  // to wait for an event alone.
  double SecondsToSleep();

  // One frame of exactly dt, whatever is due, without drawing: the console
  // and tests step frames so. The window's Pump draws what they changed.
  void Step(double dt);
  // Draws and presents the current frame if it changed (or in full after
  // Invalidate). Returns whether it presented.
  bool Present();
  // The picture on screen was lost or uncovered: draw it whole next time.
  void Invalidate() { invalid_ = true; }

  std::uint64_t ticks() const { return ticks_; }
  std::uint64_t presents() const { return presents_; }

 private:
  void Plan(double now);

  Engine& engine_;
  TimeSource now_;
  FrameDriverConfig config_;
  bool started_ = false;
  bool planFresh_ = false;   // nothing ran since the last plan
  bool ambientOnly_ = false; // only endless motion is shown
  bool invalid_ = true;
  double lastTick_ = 0;
  double lastActive_ = 0;    // last input or drawn frame
  double nextDue_ = 0;       // when the next tick is due; +inf: at the next event
  double planned_ = 0;       // the interval the driver chose after the last tick
  std::uint64_t ticks_ = 0;
  std::uint64_t presents_ = 0;
};

// Seconds on the steady clock since an arbitrary start.
double SteadySeconds();

}  // namespace tessoro::platform
