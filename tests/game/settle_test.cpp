// `settle` waits for what moves on the board, not for motion that only draws
// the eye: at a bonus milestone the gift bobs again and again until tapped.
#include <gtest/gtest.h>

#include "console_fixture.h"

namespace {

using tessoro_test::ConsoleFixture;

class Settle : public ConsoleFixture {};

TEST_F(Settle, ReturnsWhileTheBonusGiftKeepsBobbing) {
  Start();
  ASSERT_FALSE(HasFatalFailure());
  StartGame();
  ReachMerged(10);
  ASSERT_FALSE(HasFatalFailure());
  // The gift is up and animating for as long as the merge count stays at 10.
  Cmd("advance 7");
  const auto r = Raw("settle 5");
  EXPECT_TRUE(r.value("ok", false)) << r.dump();
  EXPECT_TRUE(Visible("BonusBtnAction")) << "the gift is still offered";
}

// A limit beyond an hour (or below zero) is refused at once: a board that
// never settles would otherwise keep the console for ever.
TEST_F(Settle, AnUnboundedLimitIsRefused) {
  Start();
  ASSERT_FALSE(HasFatalFailure());
  for (const char* line : {"settle 1e300", "settle -1", "settle 3601"}) {
    const auto r = Raw(line);
    EXPECT_FALSE(r.value("ok", true)) << line << ": " << r.dump();
    EXPECT_NE(r.value("error", "").find("outside"), std::string::npos) << line << ": " << r.dump();
  }
  EXPECT_TRUE(Raw("settle 1").value("ok", false));
}

}  // namespace
