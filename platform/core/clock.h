// Game time and real time of the frame loop. Both advance only by what the
// backend hands to a frame, so a headless run is exactly repeatable.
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

  void Advance(double realDt) {
    ++frame;
    unscaledDeltaTime = realDt;
    deltaTime = realDt * timeScale;
    realTime += realDt;
    gameTime += deltaTime;
  }
  RoutineClock routineClock() const { return {frame, gameTime, realTime}; }
};

}  // namespace tessoro::platform
