// A scene file: the loader's parse (what the loader thread does) and, when
// that passes, the build of its objects with the engine's and the game's
// component types into a scene of their own, and one object made from each
// of its templates.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "game/register.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"

using namespace tessoro::platform;

namespace {

Engine& TheEngine() {
  static Engine& engine = []() -> Engine& {
    Engine& e = tessoro::fuzz::SharedEngine("scene-data");
    RegisterGameComponents(e.registry());
    return e;
  }();
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Engine& engine = TheEngine();
  const auto dir = tessoro::fuzz::FreshDir("scenes");
  const auto file = dir / "scene.json";
  tessoro::fuzz::WriteBytes(file, tessoro::fuzz::AsText(data, size));
  SceneData parsed;
  std::string error;
  if (!SceneLoader::Parse(file, parsed, &error)) return 0;
  auto scene = std::make_unique<Scene>(engine, "fuzz");
  if (!SceneLoader::Build(*scene, parsed, engine.registry(), &error)) return 0;
  // What the game creates at run time from the scene's templates.
  const auto templates = parsed.json.find("templates");
  if (templates == parsed.json.end() || !templates->is_object()) return 0;
  for (const auto& [name, node] : templates->items())
    if (const auto t = scene->FindTemplate(name)) SceneLoader::Instantiate(*scene, *t, engine.registry(), nullptr);
  return 0;
}
