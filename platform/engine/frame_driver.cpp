#include "platform/engine/frame_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/ui/input.h"

namespace tessoro::platform {

namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();
// A wake-up this close to its time counts as on time (timers round to ms).
constexpr double kSlack = 0.0005;
}  // namespace

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

FrameDriver::FrameDriver(Engine& engine, TimeSource now, FrameDriverConfig config)
    : engine_(engine), now_(std::move(now)), config_(config) {}

bool FrameDriver::Pump() {
  const double now = now_();
  if (!started_) {
    started_ = true;
    lastTick_ = lastActive_ = nextDue_ = now;
    planned_ = 0;
  }
  // Work can come from outside a tick (a console command): plan again then.
  if (!planFresh_) Plan(lastTick_);
  const bool input = engine_.input().HasPending();
  if (!input && now + kSlack < nextDue_) {
    if (invalid_) Present();
    return false;
  }
  if (input) lastActive_ = now;
  const double elapsed = std::max(0.0, now - lastTick_);
  // The sleep the driver chose is play; only what a stall adds beyond it is
  // cut from game time.
  const double allowed = (std::isfinite(planned_) ? planned_ : 0) + config_.maxGameStep;
  engine_.Frame(elapsed, std::min(elapsed, allowed));
  ++ticks_;
  lastTick_ = now;
  Present();
  Plan(now);
  return true;
}

void FrameDriver::Step(double dt) {
  engine_.Frame(dt, dt);
  planFresh_ = false;
  ++ticks_;
  const double now = now_();
  if (!started_) {
    started_ = true;
    lastActive_ = now;
  }
  lastTick_ = now;
}

bool FrameDriver::Present() {
  const bool full = invalid_;
  invalid_ = false;
  Renderer* r = engine_.renderer();
  if (!r || !engine_.Render(full)) return false;
  r->Present();
  ++presents_;
  // Endless motion draws for ever: it is not something happening.
  if (!ambientOnly_) lastActive_ = now_();
  return true;
}

void FrameDriver::Plan(double now) {
  planFresh_ = true;
  const Engine::Demand d = engine_.FrameDemand();
  double interval = kNever;
  ambientOnly_ = d.ambient && !d.moving && !d.interacting;
  if (d.moving || d.interacting) interval = config_.frameInterval;
  else if (d.ambient) interval = config_.ambientInterval;
  if (d.polling) {
    // A flag a routine polls changes only when something else happens, and
    // that something wakes the loop on its own; with no input and nothing
    // drawn for a while, polling slows down. Under endless motion alone (a
    // paused game over the spinning hint) it polls at the motion's rate.
    const bool quiet = now - lastActive_ >= config_.quietAfter;
    double poll = quiet ? config_.quietPollInterval : config_.frameInterval;
    if (ambientOnly_) poll = std::max(poll, config_.ambientInterval);
    interval = std::min(interval, poll);
  }
  interval = std::min(interval, d.wake);
  planned_ = interval;
  nextDue_ = std::isfinite(interval) ? lastTick_ + interval : kNever;
}

double FrameDriver::SecondsToSleep() {
  if (!started_ || invalid_ || engine_.input().HasPending()) return 0;
  // Planned afresh before every sleep: whatever happened since the last
  // tick (a routine started from outside one) is seen.
  Plan(lastTick_);
  if (!std::isfinite(nextDue_)) return kNever;
  return std::max(0.0, nextDue_ - now_());
}

}  // namespace tessoro::platform
