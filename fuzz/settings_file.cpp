// The settings file: loaded, saved back and loaded again. What the first
// load kept must come back unchanged from the file it saved.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/store/posix_files.h"
#include "platform/store/settings_store.h"

using tessoro::platform::SettingsStore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto dir = tessoro::fuzz::FreshDir("settings");
  const auto file = dir / "settings.json";
  tessoro::fuzz::WriteBytes(file, tessoro::fuzz::AsText(data, size));
  tessoro::platform::PosixFiles disk;
  SettingsStore first(file, disk);
  const int32_t coins = first.GetInt("coins", -1);
  const bool had = first.HasKey("coins");
  first.SetInt("fuzz", 7);
  if (!first.Save()) return 0;
  SettingsStore second(file, disk);
  if (second.HasKey("coins") != had || second.GetInt("coins", -1) != coins || second.GetInt("fuzz") != 7)
    std::abort();
  return 0;
}
