// The clip references of scene data: read here, beside the clips they
// name, so the component layer needs no audio to read fields.
#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"

namespace tessoro::platform {

AudioClip* Fields::Clip(std::string_view key) {
  const auto* v = Get(key);
  if (!v) return nullptr;
  if (!v->is_string()) {
    Error(key, "expected an audio clip name");
    return nullptr;
  }
  std::string why;
  AudioClip* c = self_.scene().engine().audio().GetClip(v->get<std::string>(), &why);
  if (!c) Error(key, why);
  return c;
}

}  // namespace tessoro::platform
