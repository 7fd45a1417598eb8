// The leaderboard stand-in's file, read when the service starts, and its
// scores asked for afterwards.
#include "fuzz/fuzz_support.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/services/leaderboard_sandbox.h"

using namespace tessoro::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Engine& engine = tessoro::fuzz::SharedEngine("leaderboard");
  const auto& dir = engine.config().dataDir;
  // The shared engine empties its folder only when first built, so each input must do it again to
  // see no earlier files.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  tessoro::fuzz::WriteBytes(dir / "leaderboard.json", tessoro::fuzz::AsText(data, size));
  Object& o = engine.scene().CreateObject("Leaderboard");
  auto& board = o.AddComponent<LeaderboardSandbox>();
  board.Initialize({});
  board.Scores("b");
  // The scene outlives this input, so without this each run would leave one more leaderboard
  // object in it.
  engine.scene().Destroy(&o);
  engine.Frame(1.0 / 60);
  return 0;
}
