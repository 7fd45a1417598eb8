// What a fresh game offers, over many starts with fixed seeds: a double
// piece half of the time, tiles 1 and 2 half and half (maxType 2), and a
// double piece always one 1 and one 2.
#include <string>

#include "console_fixture.h"

namespace tessoro_test {
namespace {

using PieceOffer = ConsoleFixture;

TEST_F(PieceOffer, FreshBoardOffersDoublesHalfTheTimeAndOnesAsOftenAsTwos) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame();
  constexpr int kStarts = 3000;
  int doubles = 0, singles = 0, singleOnes = 0, doubleFirstOnes = 0;
  for (int k = 1; k <= kStarts; ++k) {
    // Each start with its own seed, as each launch of the game has.
    Cmd("seed " + std::to_string(k));
    Cmd("press UIGamingViewPauseAction");
    Cmd("press UIOverViewReplayAction");
    const json s = State();
    ASSERT_EQ(s["board"], json(std::vector<int>(25, 0))) << "start " << k;
    const json& p = s["piece"];
    if (p["kind"] == "double") {
      ++doubles;
      ASSERT_EQ(p["values"].size(), 2u) << p.dump();
      const int a = p["values"][0], b = p["values"][1];
      ASSERT_TRUE((a == 1 && b == 2) || (a == 2 && b == 1)) << "start " << k << ": " << p.dump();
      doubleFirstOnes += a == 1;
    } else {
      ASSERT_EQ(p["kind"], "single") << "start " << k << ": " << p.dump();
      ASSERT_EQ(p["values"].size(), 1u) << p.dump();
      const int v = p["values"][0];
      ASSERT_TRUE(v == 1 || v == 2) << "start " << k << ": " << p.dump();
      ++singles;
      singleOnes += v == 1;
    }
  }
  ASSERT_GT(singles, 0);
  ASSERT_GT(doubles, 0);
  const double doubleShare = static_cast<double>(doubles) / kStarts;
  const double oneShare = static_cast<double>(singleOnes) / singles;
  const double firstOneShare = static_cast<double>(doubleFirstOnes) / doubles;
  // Four points either way: about three standard deviations at these
  // counts, and tight enough to see a weight of 30 against 24.
  EXPECT_NEAR(doubleShare, 0.5, 0.04) << doubles << " doubles in " << kStarts << " starts";
  EXPECT_NEAR(oneShare, 0.5, 0.04) << singleOnes << " ones among " << singles << " single tiles";
  RecordProperty("doubles", doubles);
  RecordProperty("singleOnes", singleOnes);
  RecordProperty("singles", singles);
  RecordProperty("doubleFirstOnes", doubleFirstOnes);
  EXPECT_NEAR(firstOneShare, 0.5, 0.04) << doubleFirstOnes << " of " << doubles << " doubles start with a 1";
}

}  // namespace
}  // namespace tessoro_test
