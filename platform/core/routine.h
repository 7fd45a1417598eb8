// Timed routines as C++20 coroutines. A routine waits in one of five ways:
//   co_await NextFrame{};          one frame
//   co_await WaitSeconds{s};       s seconds of game time
//   co_await WaitRealSeconds{s};   s seconds of real (wall-clock) time
//   co_await WaitUntil{pred};      until pred() holds, tested once per frame
//   co_await WaitUntilTicked{pred}; the same, but tested only in frames that
//                                  tick for something else: for a flag that
//                                  only input changes (before the routines
//                                  run), so a still screen need not tick to
//                                  poll it
// Routines are owned by the component that started them (Component::StartRoutine)
// and are resumed by the scene between frames; they never outlive their owner.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace tessoro::platform {

using RoutineId = std::uint64_t;

struct NextFrame {};
struct WaitSeconds { double seconds; };
struct WaitRealSeconds { double seconds; };
struct WaitUntil { std::function<bool()> condition; };
struct WaitUntilTicked { std::function<bool()> condition; };

struct RoutineWait {
  enum class Kind { None, Frame, Game, Real, Until, UntilTicked };
  Kind kind = Kind::None;
  double seconds = 0;
  double deadline = 0;
  std::uint64_t frame = 0;  // frame in which the routine suspended
  bool armed = false;       // deadline computed
  std::function<bool()> condition;
};

// The clock values a routine is tested against.
struct RoutineClock {
  std::uint64_t frame = 0;
  double gameTime = 0;
  double realTime = 0;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame) { Set(RoutineWait::Kind::Frame, 0); return {}; }
    std::suspend_always await_transform(WaitSeconds w) { Set(RoutineWait::Kind::Game, w.seconds); return {}; }
    std::suspend_always await_transform(WaitRealSeconds w) { Set(RoutineWait::Kind::Real, w.seconds); return {}; }
    std::suspend_always await_transform(WaitUntil w) {
      Set(RoutineWait::Kind::Until, 0);
      wait.condition = std::move(w.condition);
      return {};
    }
    std::suspend_always await_transform(WaitUntilTicked w) {
      Set(RoutineWait::Kind::UntilTicked, 0);
      wait.condition = std::move(w.condition);
      return {};
    }

   private:
    void Set(RoutineWait::Kind k, double s) {
      wait = RoutineWait{};
      wait.kind = k;
      wait.seconds = s;
    }
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  const RoutineWait& wait() const { return handle_.promise().wait; }

  // Runs the routine until it next waits or ends (used when it is started).
  void Resume(const RoutineClock& clock);
  // Resumes the routine if what it waits for has happened. Returns true when
  // the routine has finished.
  bool Step(const RoutineClock& clock);
  // Seconds of game/real time until the routine's deadline, or a negative
  // value when it waits for frames or conditions (it needs every frame).
  bool NeedsEveryFrame() const;
  double GameDeadline() const;
  double RealDeadline() const;

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<promise_type> handle_;
};

// A routine that waits `realSeconds` of real time (the next frame when 0)
// and then calls f: how a service stand-in delivers a callback later.
Routine CallLater(double realSeconds, std::function<void()> f);

}  // namespace tessoro::platform
