// The leaderboard stand-in's file, read when the service starts; a score
// posted afterwards must never replace a file that was kept aside.
#include "fuzz/fuzz_support.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/services/leaderboard_sandbox.h"

using namespace tessoro::platform;

namespace {

const std::filesystem::path& DataDir() {
  static const auto dir = tessoro::fuzz::ScratchDir() / "leaderboard";
  return dir;
}

Engine& TheEngine() {
  static Engine* engine = [] {
    EngineConfig c;
    c.assetDir = TESSORO_ASSET_DIR;
    c.dataDir = DataDir();
    c.seed = 1;
    return new Engine(c);
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  tessoro::fuzz::FreshDir("leaderboard");
  Engine& engine = TheEngine();
  tessoro::fuzz::WriteBytes(DataDir() / "leaderboard.json", tessoro::fuzz::AsText(data, size));
  Object& o = engine.scene().CreateObject("Leaderboard");
  auto& board = o.AddComponent<LeaderboardSandbox>();
  board.Initialize({});
  board.Scores("b");
  engine.scene().Destroy(&o);
  engine.Frame(1.0 / 60);
  return 0;
}
