/*
 * Changes object transforms and plain values over time. The manager's creating calls go through
 * Add, which stores a tween and returns it so delay, easing and callbacks can be chained on. Each
 * manager step advances the stored tweens: a tween uses up its delay, captures its starting value,
 * then applies the eased fraction until its cycles run out. Killing only sets a flag, and flagged
 * tweens are erased at the end of a step. The demand queries read the same list to tell the frame
 * loop whether and when to draw.
 */
#include "platform/core/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessoro::platform {

float ApplyEase(Ease e, float t) {
  t = std::clamp(t, 0.f, 1.f);
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The two halves meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      // Passes the target before settling: t = 0.5 gives about 1.088.
      return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    }
    case Ease::InBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return c3 * t * t * t - c1 * t * t;
    }
    case Ease::OutElastic: {
      // The formula gives about 1.0005 at t = 1, so the ends are returned exactly.
      if (t == 0 || t == 1) return t;
      const float c4 = 2 * 3.14159265f / 3;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
    case Ease::InOutSine: return -(std::cos(3.14159265f * t) - 1) / 2;
  }
  return t;
}

// Runs on the first step after the delay, so a move or scale starts from wherever the target is by
// then, not where it was at creation. The other kinds already have their start, except RotateAdd,
// which derives both ends here.
void Tween::Begin() {
  Object* o = target_.get();
  switch (kind_) {
    case Kind::Move: fromV_ = o->position(); break;
    case Kind::MoveLocal: fromV_ = o->localPosition(); break;
    case Kind::Scale: fromV_ = o->localScale(); break;
    case Kind::RotateAdd:
      fromF_ = o->localRotation();
      toF_ = fromF_ + byV_.z;
      break;
    case Kind::RotateFrom:
    case Kind::Float:
    case Kind::Colour: break;
  }
  begun_ = true;
  if (onStart_) onStart_();
}

// Value tweens hand their callback the interpolated value and return; the transform kinds fall
// through and report the eased fraction instead.
void Tween::Apply(float t) {
  const float e = ApplyEase(ease_, t);
  Object* o = target_.get();
  switch (kind_) {
    case Kind::Move: o->SetPosition(Lerp(fromV_, toV_, e)); break;
    case Kind::MoveLocal: o->SetLocalPosition(Lerp(fromV_, toV_, e)); break;
    case Kind::Scale: o->SetLocalScale(Lerp(fromV_, toV_, e)); break;
    case Kind::RotateAdd: o->SetLocalRotation(Lerp(fromF_, toF_, e)); break;
    case Kind::RotateFrom: o->SetRotation(Lerp(fromF_, toF_, e)); break;
    case Kind::Float:
      if (onUpdateFloat_) onUpdateFloat_(Lerp(fromF_, toF_, e));
      return;
    case Kind::Colour:
      if (onUpdateColor_) onUpdateColor_(Lerp(fromC_, toC_, e));
      return;
  }
  if (onUpdateFloat_) onUpdateFloat_(e);
}

bool Tween::Step(double dt) {
  if (killed_) return false;
  if (hasTarget_ && !target_) return false;  // the target is gone: end quietly
  if (delay_ > 0) {
    delay_ -= dt;
    if (delay_ > 0) return true;
    // Time left over from the delay counts towards the motion: a delay of 0.1 and a step of 0.25
    // leave 0.15.
    dt = -delay_;
    delay_ = 0;
  }
  if (!begun_) {
    Begin();
    // The start callback may have killed this tween or destroyed its target, which Apply would
    // dereference.
    if (killed_ || (hasTarget_ && !target_)) return false;
  }
  elapsed_ += dt;
  const float t = duration_ <= 0 ? 1.f : static_cast<float>(std::min(1.0, elapsed_ / duration_));
  // With 4 steps, t = 0.6 is held at floor(2.4) / 4 = 0.5.
  Apply(steps_ > 0 && t < 1.f ? std::floor(t * static_cast<float>(steps_)) / static_cast<float>(steps_) : t);
  if (hasTarget_ && !target_) return false;
  if (t < 1.f) return true;
  // loops_ counts the repeats after the first cycle, so 2 plays three cycles; a negative count is
  // left alone and never runs out.
  if (loop_ != LoopType::None && loops_ != 0) {
    if (loops_ > 0) --loops_;
    // Keeps the overshoot, so cycles don't drift: 1.05 s into a 1 s cycle, the next one starts at
    // 0.05.
    elapsed_ = duration_ > 0 ? std::fmod(elapsed_, duration_) : 0;
    if (loop_ == LoopType::Restart) {
      if (kind_ == Kind::RotateAdd) target_.get()->SetLocalRotation(fromF_);
      if (kind_ == Kind::RotateFrom) target_.get()->SetRotation(fromF_);
    } else {  // ping-pong: the next cycle runs backwards
      std::swap(fromV_, toV_);
      std::swap(fromF_, toF_);
      std::swap(fromC_, toC_);
    }
    return true;
  }
  if (onComplete_) {
    // Called from a local, so the running function does not depend on the tween's member.
    auto done = std::move(onComplete_);
    done();
  }
  return false;
}

Tween& TweenManager::Add(Object* target, Tween::Kind kind, double duration) {
  auto t = std::make_unique<Tween>();
  t->id_ = next_++;
  t->kind_ = kind;
  t->duration_ = duration;
  if (target) t->target_ = target->ref();
  // Kept apart from the reference so that a tween made without a target is not taken for one whose
  // target was destroyed.
  t->hasTarget_ = target != nullptr;
  tweens_.push_back(std::move(t));
  return *tweens_.back();
}

Tween& TweenManager::Move(Object& target, Vec3 to, double duration) {
  Tween& t = Add(&target, Tween::Kind::Move, duration);
  t.toV_ = to;
  return t;
}

Tween& TweenManager::MoveLocal(Object& target, Vec3 to, double duration) {
  Tween& t = Add(&target, Tween::Kind::MoveLocal, duration);
  t.toV_ = to;
  return t;
}

Tween& TweenManager::Scale(Object& target, Vec3 to, double duration) {
  Tween& t = Add(&target, Tween::Kind::Scale, duration);
  t.toV_ = to;
  return t;
}

Tween& TweenManager::RotateAdd(Object& target, float degrees, double duration) {
  Tween& t = Add(&target, Tween::Kind::RotateAdd, duration);
  t.byV_ = {0, 0, degrees};
  return t;
}

Tween& TweenManager::RotateFrom(Object& target, float from, double duration) {
  Tween& t = Add(&target, Tween::Kind::RotateFrom, duration);
  // The current rotation is the goal, so it must be read before the object is turned to the
  // starting angle.
  t.toF_ = target.rotation();
  t.fromF_ = from;
  target.SetRotation(from);
  return t;
}

Tween& TweenManager::Value(Object* target, float from, float to, double duration) {
  Tween& t = Add(target, Tween::Kind::Float, duration);
  t.fromF_ = from;
  t.toF_ = to;
  return t;
}

Tween& TweenManager::ValueColor(Object* target, Color from, Color to, double duration) {
  Tween& t = Add(target, Tween::Kind::Colour, duration);
  t.fromC_ = from;
  t.toC_ = to;
  return t;
}

void TweenManager::Kill(TweenId id) {
  for (auto& t : tweens_)
    if (t->id_ == id) t->killed_ = true;
}

void TweenManager::KillAll(const Object& target) {
  for (auto& t : tweens_)
    if (t->target_.raw() == &target) t->killed_ = true;
}

bool TweenManager::IsRunning(TweenId id) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [id](auto& t) { return t->id_ == id && !t->killed_; });
}

void TweenManager::Step(double dt) {
  // Tweens added by callbacks during this step begin on the next one.
  const std::size_t count = tweens_.size();
  // Callbacks may grow the vector, hence indices rather than iterators; erasing waits until the
  // loop is over so they stay valid.
  for (std::size_t i = 0; i < count; ++i) {
    if (!tweens_[i]->Step(dt)) tweens_[i]->killed_ = true;
  }
  std::erase_if(tweens_, [](auto& t) { return t->killed_; });
}

bool TweenManager::AnyVisible(const std::function<bool(const Object&)>& visible, bool finiteOnly) const {
  for (auto& t : tweens_) {
    if (t->killed_) continue;
    if (finiteOnly && t->loop_ != LoopType::None && t->loops_ < 0) continue;
    if (!t->hasTarget_) return true;
    if (const Object* o = t->target_.get(); o && visible(*o)) return true;
  }
  return false;
}

TweenManager::Demand TweenManager::Wants(const std::function<bool(const Object&)>& visible) const {
  Demand d{false, false, std::numeric_limits<double>::infinity()};
  for (auto& t : tweens_) {
    if (t->killed_) continue;
    const bool endless = t->loop_ != LoopType::None && t->loops_ < 0;
    if (t->delay_ > 0) {
      d.nextChange = std::min(d.nextChange, t->delay_);
      continue;
    }
    // A tween without a target animates through its callbacks: count it as shown.
    const Object* o = t->target_.get();
    const bool shown = !t->hasTarget_ || (o && visible(*o));
    if (shown) {
      (endless ? d.ambient : d.moving) = true;
    } else if (!endless) {
      const double loopsLeft = t->loop_ == LoopType::None ? 0 : std::max(0, t->loops_);
      // Time until the final completion: duration 2, elapsed 0.5 and 3 loops left give 1.5 + 6 =
      // 7.5.
      d.nextChange = std::min(d.nextChange, std::max(0.0, t->duration_ - t->elapsed_) + loopsLeft * t->duration_);
    }
  }
  return d;
}

}  // namespace tessoro::platform
