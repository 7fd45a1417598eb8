// Game time and real time of the frame loop. Both advance only by what the
// frame driver hands to a frame, so a run on a fake clock is exactly repeatable.
#pragma once

#include <cstdint>

#include "platform/core/routine.h"

namespace tessoro::platform {

struct Clock {
  std::uint64_t frame = 0;
  double gameTime = 0;      // scaled by timeScale
  double realTime = 0;      // wall clock since start, never scaled
  double deltaTime = 0;
  double unscaledDeltaTime = 0;
  double timeScale = 1;

  // One frame: realDt of wall time, of which gameDt counts as play (the
  // frame driver caps it after a stall; real time is never capped).
  void Advance(double realDt, double gameDt) {
    ++frame;
    unscaledDeltaTime = gameDt;
    deltaTime = gameDt * timeScale;
    realTime += realDt;
    gameTime += deltaTime;
  }
  void Advance(double dt) { Advance(dt, dt); }
  RoutineClock routineClock() const { return {frame, gameTime, realTime}; }
};

}  // namespace tessoro::platform
