// The sprite manifest, read as the loading screen reads it.
#include "fuzz/fuzz_support.h"
#include "platform/render/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto dir = tessoro::fuzz::FreshDir("assets");
  std::filesystem::create_directories(dir / "sprites");
  tessoro::fuzz::WriteBytes(dir / "sprites" / "sprites.json", tessoro::fuzz::AsText(data, size));
  tessoro::platform::Resources resources(dir);
  std::string error;
  if (resources.LoadManifest(&error)) resources.SpriteNames();
  return 0;
}
