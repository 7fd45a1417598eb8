// The sprite references of scene data: read here, beside the sprites they
// name, so the component layer needs no renderer to read fields.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/render/resources.h"

namespace tessoro::platform {

Sprite* Fields::SpriteOr(std::string_view key, Sprite* def) {
  const auto* v = Get(key);
  if (!v) return def;
  if (v->is_null()) return nullptr;
  if (!v->is_string()) {
    Error(key, "expected a sprite name");
    return def;
  }
  std::string why;
  Sprite* s = self_.scene().engine().resources().GetSprite(v->get<std::string>(), &why);
  if (!s) Error(key, why);
  return s;
}

std::vector<Sprite*> Fields::Sprites(std::string_view key) {
  std::vector<Sprite*> out;
  const auto* v = Get(key);
  if (!v) return out;
  if (!v->is_array()) {
    Error(key, "expected a list of sprite names");
    return out;
  }
  for (auto& e : *v) {
    std::string why = fmt::format("expected a sprite name, not {}", e.dump());
    Sprite* s = e.is_string() ? self_.scene().engine().resources().GetSprite(e.get<std::string>(), &why) : nullptr;
    if (!s) Error(key, why);
    out.push_back(s);
  }
  return out;
}

}  // namespace tessoro::platform
