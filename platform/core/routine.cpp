#include "platform/core/routine.h"

#include <limits>

namespace tessoro::platform {

namespace {
constexpr double kTimeEpsilon = 1e-7;
}

void Routine::Resume(const RoutineClock& clock) {
  if (done()) return;
  auto& p = handle_.promise();
  // The wait that just ended, so a timed wait that follows it at once can
  // keep its schedule: a clock that ticks every second must not lose the
  // lateness of each wake-up (a slow frame, a loop that slept) to drift.
  const RoutineWait::Kind endedKind = p.wait.kind;
  const double endedDeadline = p.wait.deadline;
  const bool endedOnTime = p.wait.armed && (endedKind == RoutineWait::Kind::Game || endedKind == RoutineWait::Kind::Real);
  handle_.resume();
  if (p.error) std::rethrow_exception(std::exchange(p.error, nullptr));
  if (handle_.done()) return;
  auto& w = p.wait;
  w.frame = clock.frame;
  if (w.kind == RoutineWait::Kind::Game || w.kind == RoutineWait::Kind::Real) {
    const double now = w.kind == RoutineWait::Kind::Game ? clock.gameTime : clock.realTime;
    w.deadline = now + w.seconds;
    const double late = now - endedDeadline;
    if (endedOnTime && endedKind == w.kind && late > 0 && late < w.seconds) w.deadline = endedDeadline + w.seconds;
  }
  w.armed = true;
}

bool Routine::Step(const RoutineClock& clock) {
  if (done()) return true;
  const auto& w = handle_.promise().wait;
  bool ready = false;
  if (clock.frame > w.frame) {
    switch (w.kind) {
      case RoutineWait::Kind::None:
      case RoutineWait::Kind::Frame: ready = true; break;
      // Frames of 1/60 s add up to a hair under a whole second; don't lose a frame to it.
      case RoutineWait::Kind::Game: ready = clock.gameTime + kTimeEpsilon >= w.deadline; break;
      case RoutineWait::Kind::Real: ready = clock.realTime + kTimeEpsilon >= w.deadline; break;
      case RoutineWait::Kind::Until:
      case RoutineWait::Kind::UntilTicked: ready = !w.condition || w.condition(); break;
    }
  }
  if (ready) Resume(clock);
  return done();
}

Routine CallLater(double realSeconds, std::function<void()> f) {
  if (realSeconds > 0) co_await WaitRealSeconds{realSeconds};
  else co_await NextFrame{};
  f();
}

bool Routine::NeedsEveryFrame() const {
  if (done()) return false;
  const auto k = handle_.promise().wait.kind;
  return k == RoutineWait::Kind::Frame || k == RoutineWait::Kind::Until || k == RoutineWait::Kind::None;
}

double Routine::GameDeadline() const {
  if (done() || handle_.promise().wait.kind != RoutineWait::Kind::Game)
    return std::numeric_limits<double>::infinity();
  return handle_.promise().wait.deadline;
}

double Routine::RealDeadline() const {
  if (done() || handle_.promise().wait.kind != RoutineWait::Kind::Real)
    return std::numeric_limits<double>::infinity();
  return handle_.promise().wait.deadline;
}

}  // namespace tessoro::platform
