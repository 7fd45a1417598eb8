#include "platform/core/routine.h"

#include <limits>

namespace tessoro::platform {

namespace {
constexpr double kTimeEpsilon = 1e-7;
}

void Routine::Resume(const RoutineClock& clock) {
  if (done()) return;
  handle_.resume();
  auto& p = handle_.promise();
  if (p.error) std::rethrow_exception(std::exchange(p.error, nullptr));
  if (handle_.done()) return;
  auto& w = p.wait;
  w.frame = clock.frame;
  if (w.kind == RoutineWait::Kind::Game) w.deadline = clock.gameTime + w.seconds;
  if (w.kind == RoutineWait::Kind::Real) w.deadline = clock.realTime + w.seconds;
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
      case RoutineWait::Kind::Until: ready = !w.condition || w.condition(); break;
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
