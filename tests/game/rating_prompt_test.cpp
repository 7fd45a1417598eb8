// The rating prompt counts calendar time from the first run, across runs:
// it asks once the player has had the game for a day, and its Rate button
// opens the store page.
#include <gtest/gtest.h>

#include <cstdint>

#include "console_fixture.h"
#include "platform/app/application.h"
#include "platform/app/null_app_services.h"

namespace {

using tessoro_test::ConsoleFixture;

class RatingPrompt : public ConsoleFixture {
 protected:
  void Launch(std::int64_t now) {
    ASSERT_NO_FATAL_FAILURE(Start({.wallClock = [now] { return now; }}));
  }
};

TEST_F(RatingPrompt, AsksADayAfterTheFirstRunByTheCalendar) {
  constexpr std::int64_t kFirst = 1'800'000'000;
  constexpr std::int64_t kDay = 24 * 3600;
  const struct {
    std::int64_t now;
    const char* showing;
  } runs[] = {
      {kFirst, "none"},                 // the first run is remembered
      {kFirst + kDay - 1, "none"},      // a second short of a day
      {kFirst + kDay, "rating"},        // a day to the second
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.now - kFirst);
    ASSERT_NO_FATAL_FAILURE(Launch(r.now));
    EXPECT_EQ(AdShowing(), r.showing);
  }
  auto* urls = dynamic_cast<tessoro::platform::NullAppServices*>(&Engine().app().device());
  ASSERT_NE(urls, nullptr);
  Press("AdClose");
  EXPECT_EQ(AdShowing(), "none");
  ASSERT_EQ(urls->opened().size(), 1u);
  EXPECT_EQ(urls->opened()[0], "https://play.example.com/store/apps/details?id=com.tessoro.block");
  // Rated: never asked again, however long it has been.
  ASSERT_NO_FATAL_FAILURE(Launch(kFirst + 100 * kDay));
  EXPECT_EQ(AdShowing(), "none");
}

}  // namespace
