// An animation controller: clips described in the scene data animate the
// object's scale, rotation, position offset, alpha or sprite frames over
// time; named triggers start clips; events at given times call handlers of
// the object's components by name (for example an "animation over" call).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace tessoro::platform {

struct Sprite;

class Animator : public Component {
 public:
  struct Key { float time; float value; };
  struct Track {
    enum class Property { Scale, Rotation, X, Y, Alpha, Frames };
    Property property;
    std::vector<Key> keys;
    std::vector<Sprite*> frames;
    float fps = 12;
  };
  struct Event { float time; std::string handler; };
  struct Clip {
    float length = 1;
    bool loop = false;
    std::vector<Track> tracks;
    std::vector<Event> events;
  };

  void Bind(Fields& f) override;
  void OnEnable() override;
  void Update() override;
  bool NeedsFrames() const override { return playing_; }
  bool AmbientMotion() const override { return ambient_; }

  void SetTrigger(const std::string& name);
  void Play(const std::string& clip);
  bool playing() const { return playing_; }
  const std::string& current() const { return current_; }

 private:
  void Apply(const Clip& c, float t);
  void Fire(const Clip& c, float from, float to);
  std::map<std::string, Clip, std::less<>> clips_;
  std::map<std::string, std::string, std::less<>> triggers_;
  std::string defaultClip_;
  std::string current_;
  float time_ = 0;
  bool playing_ = false;
  Vec3 baseScale_{1, 1, 1};
  Vec3 basePos_{};
  float baseRot_ = 0;
  bool haveBase_ = false;
  bool ambient_ = false;
};

}  // namespace tessoro::platform
