/*
 * Plays keyframed clips on the object that owns the component. Bind turns the scene's JSON into
 * clips and triggers; Play, reached directly, through a trigger or on enabling, records the
 * object's rest pose and starts the clock. Each Update advances time_, poses the object through
 * Apply and then runs the events passed since the last frame through Fire. Events may call back
 * into this class, so Update checks its state again after the last ones of a clip. Poses are
 * computed from the stored base values, not from the previous frame, so errors do not add up.
 */
#include "platform/ui/animator.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/resources.h"
#include <fmt/format.h>
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"

namespace tessoro::platform {

namespace {

// Interpolates linearly between the two keys around t and holds the first or last value outside
// them. Keys {0, 1} and {0.5, 3} give 2 at t = 0.25. Keys must be in time order. Two keys at one
// time make a jump: the first value holds at that moment, the second just after it.
float Sample(const std::vector<Animator::Key>& keys, float t) {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].time) {
      const auto& a = keys[i - 1];
      const auto& b = keys[i];
      const float span = b.time - a.time;
      return span <= 0 ? b.value : a.value + (b.value - a.value) * (t - a.time) / span;
    }
  return keys.back().value;
}

bool HasHandler(const Object& o, const std::string& name) {
  for (auto& c : o.components())
    if (auto* t = c->Handlers(); t && t->count(name)) return true;
  return false;
}

}  // namespace

void Animator::Bind(Fields& f) {
  const auto& raw = f.raw();
  if (raw.contains("clips")) {
    if (!raw["clips"].is_object()) {
      f.Error("clips", "expected an object of clips by name");
      // Leaves the whole Bind, so the default clip, the ambient flag and the triggers stay unread
      // as well.
      return;
    }
    for (auto& [name, c] : raw["clips"].items()) {
      Clip clip;
      clip.length = c.value("length", 1.f);
      clip.loop = c.value("loop", false);
      for (auto& t : c.value("tracks", nlohmann::json::array())) {
        Track track;
        const std::string p = t.value("property", "");
        static const std::pair<const char*, Track::Property> props[] = {
            {"scale", Track::Property::Scale}, {"rotation", Track::Property::Rotation},
            {"x", Track::Property::X},         {"y", Track::Property::Y},
            {"alpha", Track::Property::Alpha}, {"frames", Track::Property::Frames}};
        bool known = false;
        for (auto& [n, v] : props)
          if (p == n) {
            track.property = v;
            known = true;
          }
        if (!known) {
          f.Error("clips", fmt::format("clip \"{}\": unknown property \"{}\"", name, p));
          // Drops only this track; the clip keeps its other tracks and its events.
          continue;
        }
        if (track.property == Track::Property::Frames) {
          track.fps = t.value("fps", 12.f);
          for (auto& s : t.value("frames", nlohmann::json::array())) {
            std::string why = fmt::format("not a sprite name: {}", s.dump());
            Sprite* sp = s.is_string() ? engine().resources().GetSprite(s.get<std::string>(), &why) : nullptr;
            // A sprite that cannot be found is reported and left out, so the frames after it move
            // up one place and show earlier.
            if (!sp) f.Error("clips", fmt::format("clip \"{}\": {}", name, why));
            else track.frames.push_back(sp);
          }
        } else {
          for (auto& k : t.value("keys", nlohmann::json::array())) {
            if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) {
              f.Error("clips", fmt::format("clip \"{}\": a key must be [time, value]", name));
              continue;
            }
            track.keys.push_back({k[0].get<float>(), k[1].get<float>()});
          }
        }
        clip.tracks.push_back(std::move(track));
      }
      for (auto& e : c.value("events", nlohmann::json::array())) {
        // An event without a time fires at the end of the clip. One whose handler is not found is
        // reported but still added; Fire then finds nobody to call.
        Event ev{e.value("time", clip.length), e.value("handler", "")};
        if (!HasHandler(object(), ev.handler))
          f.Error("clips", fmt::format("clip \"{}\": no component here has a handler \"{}\"", name, ev.handler));
        clip.events.push_back(std::move(ev));
      }
      clips_[name] = std::move(clip);
    }
  }
  defaultClip_ = f.StringOr("default", "");
  ambient_ = f.BoolOr("ambient", false);
  if (raw.contains("triggers") && raw["triggers"].is_object())
    for (auto& [trigger, clip] : raw["triggers"].items()) triggers_[trigger] = clip.get<std::string>();
}

void Animator::OnEnable() {
  if (!defaultClip_.empty()) Play(defaultClip_);
}

void Animator::SetTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) Play(it->second);
}

void Animator::Play(const std::string& clip) {
  auto it = clips_.find(clip);
  // An unknown clip name is ignored, and whatever is playing goes on.
  if (it == clips_.end()) return;
  // The rest pose is taken only when nothing is playing. A clip started in the middle of another
  // keeps the old base; otherwise the half-animated pose would become the new rest and the object
  // would drift.
  if (!playing_ || !haveBase_) {
    baseScale_ = object().localScale();
    basePos_ = object().localPosition();
    baseRot_ = object().localRotation();
    haveBase_ = true;
  }
  current_ = clip;
  time_ = 0;
  playing_ = true;
  Apply(it->second, 0);
}

void Animator::Update() {
  if (!playing_) return;
  auto it = clips_.find(current_);
  if (it == clips_.end()) {
    playing_ = false;
    return;
  }
  const Clip& clip = it->second;
  const float before = time_;
  time_ += static_cast<float>(engine().clock().deltaTime);
  if (time_ >= clip.length) {
    // The end pose is set exactly, even when the frame overshoots, and before the events, so
    // handlers see the finished pose. playing_ is still true while they run.
    Apply(clip, clip.length);
    const std::string playingNow = current_;
    Fire(clip, before, clip.length);
    // A handler may have disabled the object, started another clip or replayed this one; a replay
    // shows as time_ back at 0. Going on would stop or shift what it just began.
    if (!isActiveAndEnabled() || current_ != playingNow || time_ < clip.length) return;  // an event changed things
    if (clip.loop && clip.length > 0) {
      // The overshoot carries into the next round, which keeps the loop's pace: with length 1, a
      // time of 1.05 goes on from 0.05.
      time_ -= clip.length;
      Apply(clip, time_);
    } else {
      playing_ = false;
    }
    return;
  }
  Apply(clip, time_);
  Fire(clip, before, time_);
}

void Animator::Apply(const Clip& c, float t) {
  Object& o = object();
  for (auto& track : c.tracks) {
    switch (track.property) {
      case Track::Property::Scale: {
        const float s = Sample(track.keys, t);
        o.SetLocalScale({baseScale_.x * s, baseScale_.y * s, baseScale_.z});
        break;
      }
      case Track::Property::Rotation: o.SetLocalRotation(baseRot_ + Sample(track.keys, t)); break;
      case Track::Property::X: {
        // The current position is read again so that an X track and a Y track in one clip do not
        // undo each other.
        Vec3 p = o.localPosition();
        p.x = basePos_.x + Sample(track.keys, t);
        o.SetLocalPosition(p);
        break;
      }
      case Track::Property::Y: {
        Vec3 p = o.localPosition();
        p.y = basePos_.y + Sample(track.keys, t);
        o.SetLocalPosition(p);
        break;
      }
      case Track::Property::Alpha: {
        const float a = Sample(track.keys, t);
        if (auto* sr = o.GetComponent<SpriteRenderer>()) sr->color.a = a;
        if (auto* img = o.GetComponent<Image>()) img->color.a = a;
        break;
      }
      case Track::Property::Frames: {
        if (track.frames.empty()) break;
        // Four frames at 12 fps: t = 0.25 shows index 3, and t = 0.5 gives 6, held at 3. Frames
        // start again only when the clip loops.
        const std::size_t i = std::min(track.frames.size() - 1, static_cast<std::size_t>(t * track.fps));
        if (auto* sr = o.GetComponent<SpriteRenderer>()) sr->sprite = track.frames[i];
        if (auto* img = o.GetComponent<Image>()) img->sprite = track.frames[i];
        break;
      }
    }
  }
}

void Animator::Fire(const Clip& c, float from, float to) {
  for (auto& e : c.events) {
    // The range excludes from and includes to, so an event on a frame boundary fires once: at 0.2
    // it belongs to the step 0.1 to 0.2, not to the next. The second test lets an event at time 0
    // fire, which the open start would shut out.
    if (!(e.time > from && e.time <= to) && !(from == 0 && e.time == 0)) continue;
    for (auto& comp : object().components()) {
      const HandlerTable* t = comp->Handlers();
      if (!t) continue;
      auto it = t->find(e.handler);
      if (it != t->end()) {
        it->second(*comp, 0);
        // Only the first component that has the handler is called.
        break;
      }
    }
    // A handler may destroy the object, and the remaining events must not run on it.
    if (object().destroyed()) return;
  }
}

}  // namespace tessoro::platform
