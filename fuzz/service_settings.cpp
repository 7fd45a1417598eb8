// The service settings file, through the loader the game runs at start-up.
#include "fuzz/fuzz_support.h"
#include "platform/store/posix_files.h"
#include "services/service_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto dir = tessoro::fuzz::FreshDir("services");
  const auto file = dir / "services.json";
  tessoro::fuzz::WriteBytes(file, tessoro::fuzz::AsText(data, size));
  tessoro::platform::PosixFiles disk;
  services::ServiceSettings().Load(disk, file);
  return 0;
}
