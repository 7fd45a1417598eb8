// Reads the fields that scene data sets on a component, resolving references
// to objects, components, templates, sprites and clips. Every fault is
// collected with the object and field named, and the load is refused.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace tessoro::platform {

struct Sprite;
struct AudioClip;
class Template;

class Fields {
 public:
  Fields(const nlohmann::json& data, Object& self, std::string where, std::vector<std::string>& errors);

  bool Has(std::string_view key) const;
  float FloatOr(std::string_view key, float def);
  int IntOr(std::string_view key, int def);
  bool BoolOr(std::string_view key, bool def);
  std::string StringOr(std::string_view key, std::string def);
  Color ColorOr(std::string_view key, Color def);
  Vec2 Vec2Or(std::string_view key, Vec2 def);
  Vec3 Vec3Or(std::string_view key, Vec3 def);

  // An absent key gives the default; a present key naming no sprite is an error.
  // Sprites are read in platform/render (sprite_fields.cpp), clips in
  // platform/audio (clip_fields.cpp): only code that sees those layers asks.
  Sprite* SpriteOr(std::string_view key, Sprite* def);
  std::vector<Sprite*> Sprites(std::string_view key);
  AudioClip* Clip(std::string_view key);

  // Paths: "/A/B" from the scene root, "A/B" or "./A" below this object,
  // "../A" from its parent. Required ones report an error when missing.
  ObjectRef ObjectAt(std::string_view key, bool required = true);
  template <class T>
  Ref<T> ComponentAt(std::string_view key, bool required = true) {
    ObjectRef o = ObjectAt(key, required);
    if (!o) return {};
    T* c = o->GetComponent<T>();
    if (!c) {
      Error(key, "the object has no component of the wanted type");
      return {};
    }
    return Ref<T>(o.owner(), c);
  }
  // A required list of object paths; each one that resolves nowhere is named.
  std::vector<ObjectRef> ObjectsAt(std::string_view key);
  // The same list, each object's T.
  template <class T>
  std::vector<Ref<T>> ComponentsAt(std::string_view key) {
    std::vector<Ref<T>> out;
    for (ObjectRef& o : ObjectsAt(key)) {
      if (T* c = o->GetComponent<T>()) out.emplace_back(o.owner(), c);
      else Error(key, o->name() + " lacks the component this list needs");
    }
    return out;
  }
  std::shared_ptr<const Template> TemplateAt(std::string_view key, bool required = true);

  // A component of this object's handler table, by handler name (buttons).
  struct BoundHandler {
    Ref<Component> target;
    std::string name;
    int arg = 0;
    bool hasArg = false;
  };
  BoundHandler HandlerAt(std::string_view key);

  const nlohmann::json& raw() const { return data_; }
  Object& self() const { return self_; }
  void Error(std::string_view key, std::string_view what);

  static Object* Resolve(Object& from, std::string_view path);

 private:
  const nlohmann::json* Get(std::string_view key) const;
  const nlohmann::json& data_;
  Object& self_;
  std::string where_;
  std::vector<std::string>& errors_;
};

}  // namespace tessoro::platform
