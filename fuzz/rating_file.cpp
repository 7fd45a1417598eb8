// The rating prompt's file: whatever it holds, the reader returns values of
// the documented form.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/services/rating_state.h"
#include "platform/store/posix_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A fixed time instead of the clock, so an input gives the same result on every run.
  constexpr int64_t kNow = 1'800'000'000;
  const auto dir = tessoro::fuzz::FreshDir("rating");
  const auto file = dir / "rating_prompt.json";
  tessoro::fuzz::WriteBytes(file, tessoro::fuzz::AsText(data, size));
  tessoro::platform::PosixFiles disk;
  const auto state = tessoro::platform::ReadRatingState(disk, file, kNow);
  const auto& v = state.values;
  if (!v.is_object()) std::abort();
  // A missing firstRun is accepted. The integer test comes before get, and the limit itself
  // passes: 1800086400 is accepted, 1800086401 aborts.
  if (v.contains("firstRun") && (!v["firstRun"].is_number_integer() || v["firstRun"].get<int64_t>() > kNow + 86400))
    std::abort();
  if (v.contains("rated") && !v["rated"].is_boolean()) std::abort();
  return 0;
}
