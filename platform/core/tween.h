// The tween library: move, scale, add a rotation, rotate from, and a value
// (float or colour) with an update call; duration, delay, easing, loop type,
// and start / update / completion calls. A tween whose target is destroyed
// ends quietly: none of its calls run again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace tessoro::platform {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, OutBack, InBack, OutElastic, InOutSine };
float ApplyEase(Ease e, float t);

enum class LoopType { None, Restart, PingPong };

using TweenId = std::uint64_t;

class Tween {
 public:
  enum class Kind { Move, MoveLocal, Scale, RotateAdd, RotateFrom, Float, Colour };

  Tween& Delay(double s) { delay_ = s; return *this; }
  Tween& SetEase(Ease e) { ease_ = e; return *this; }
  // The eased value moves in n equal steps a cycle instead of smoothly: an
  // endless spin then goes through the same few poses, each drawn once.
  Tween& Steps(int n) { steps_ = n; return *this; }
  // count < 0: without end.
  Tween& Loop(LoopType type, int count = -1) { loop_ = type; loops_ = count; return *this; }
  Tween& OnStart(std::function<void()> f) { onStart_ = std::move(f); return *this; }
  Tween& OnUpdate(std::function<void(float)> f) { onUpdateFloat_ = std::move(f); return *this; }
  Tween& OnUpdateColor(std::function<void(Color)> f) { onUpdateColor_ = std::move(f); return *this; }
  Tween& OnComplete(std::function<void()> f) { onComplete_ = std::move(f); return *this; }
  TweenId id() const { return id_; }
  const ObjectRef& target() const { return target_; }

 private:
  friend class TweenManager;
  bool Step(double dt);  // false when finished (or the target is gone)
  void Begin();
  void Apply(float t);

  TweenId id_ = 0;
  Kind kind_ = Kind::Move;
  ObjectRef target_;
  bool hasTarget_ = true;
  double duration_ = 0, delay_ = 0, elapsed_ = 0;
  Ease ease_ = Ease::Linear;
  LoopType loop_ = LoopType::None;
  int loops_ = 0;
  int steps_ = 0;
  bool begun_ = false;
  bool killed_ = false;
  Vec3 fromV_{}, toV_{}, byV_{};
  float fromF_ = 0, toF_ = 0;
  Color fromC_{}, toC_{};
  std::function<void()> onStart_, onComplete_;
  std::function<void(float)> onUpdateFloat_;
  std::function<void(Color)> onUpdateColor_;
};

class TweenManager {
 public:
  Tween& Move(Object& target, Vec3 to, double duration);
  Tween& MoveLocal(Object& target, Vec3 to, double duration);
  Tween& Scale(Object& target, Vec3 to, double duration);
  Tween& RotateAdd(Object& target, float degrees, double duration);
  // Sets the world rotation to `from` at once and turns back to the current one.
  Tween& RotateFrom(Object& target, float from, double duration);
  // A value tween; target may be null (then it lives until it completes).
  Tween& Value(Object* target, float from, float to, double duration);
  Tween& ValueColor(Object* target, Color from, Color to, double duration);

  void Kill(TweenId id);
  void KillAll(const Object& target);
  void Step(double dt);
  std::size_t count() const { return tweens_.size(); }
  bool IsRunning(TweenId id) const;
  // True when a running tween moves something that is shown.
  bool AnyVisible(const std::function<bool(const Object&)>& visible, bool finiteOnly = false) const;
  // What the running tweens ask of the frame loop: `moving`, a finite tween
  // moves something shown; `ambient`, only endless ones do (a spinning hint);
  // `nextChange`, game seconds until a waiting or hidden tween next matters
  // (its delay ends, or it ends and calls back). Hidden endless tweens ask
  // for nothing: nobody sees them and they never call back.
  struct Demand {
    bool moving = false;
    bool ambient = false;
    double nextChange;
  };
  Demand Wants(const std::function<bool(const Object&)>& visible) const;
  bool Any() const { return !tweens_.empty(); }

 private:
  Tween& Add(Object* target, Tween::Kind kind, double duration);
  std::vector<std::unique_ptr<Tween>> tweens_;
  TweenId next_ = 1;
  bool stepping_ = false;
};

}  // namespace tessoro::platform
