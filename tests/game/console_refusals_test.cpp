// A line the console cannot take gets one exact reply, and changes nothing:
// scripts and bots match these texts, so they are part of the protocol.
#include <gtest/gtest.h>

#include "console_fixture.h"

namespace {

using tessoro_test::ConsoleFixture;
using tessoro_test::json;

// Sends a table of malformed lines to one headless session and compares each reply with the
// refusal listed beside it. The lines go through Raw, since Cmd would itself record a failure for
// the refusals expected here. All cases share the session, so damage done by one line can surface
// in a later case or in the closing checks on the coins and the state command.
class ConsoleRefusals : public ConsoleFixture {};

TEST_F(ConsoleRefusals, EachMisshapenLineGetsItsOwnText) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"nosuch 1", "unknown command \"nosuch\""},
      {"help", "unknown command \"help\""},
      {"frames", "usage: frames N"},
      {"frames 1 2", "usage: frames N"},
      {"press", "usage: press NAME [ARG]"},
      {"press a 1 2", "usage: press NAME [ARG]"},
      {"drag 1 2 3", "usage: drag X1 Y1 X2 Y2 [STEPS] [hold]"},
      {"drag 1 2 3 4 5 6", "usage: drag X1 Y1 X2 Y2 [STEPS] [hold]"},
      {"release now", "usage: release"},
      {"pointer pen", "usage: pointer mouse|touch"},
      {"key", "usage: key back|events|left|right|up|down|space|enter|d|b|tab|backtab|pause"},
      {"key zz", "unknown key \"zz\" (known: back|events|left|right|up|down|space|enter|d|b|tab|backtab|pause)"},
      {"set", "usage: set board V0 … V24 | set piece single V | set piece double V1 V2 | set coins N | set score N"},
      {"set coins", "usage: set coins N"},
      {"settle 1 2", "usage: settle [MAX_SECONDS]"},
      {"iap init maybe", "usage: iap init ok|fail | iap buy ID | iap answer buy|cancel"},
      {"admob banner spin", "usage: admob load | admob gameover | admob banner show|hide"},
      {"crash gently", "usage: crash exception|abort|segv"},
      {"videonet", "usage: videonet load|show|reward"},
      {"bot", "usage: bot GAMES [Normal|Invisible|Time|any] [SEED] [JOURNAL]"},
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  const int coins = Coins();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const json r = Raw(c.line);
    // The whole object is compared, so an extra field fails like a wrong text, and ordered_json
    // makes the key order count too. The parentheses around the json value keep the commas in its
    // braces from splitting the macro's arguments.
    EXPECT_EQ(r, (json{{"ok", false}, {"error", c.error}}));
  }
  EXPECT_EQ(Coins(), coins);
  EXPECT_TRUE(Raw("state").value("ok", false)) << "the console goes on";
}

}  // namespace
