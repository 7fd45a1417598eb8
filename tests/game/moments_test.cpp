// The game's moments in words: the banner at a game's end, "New best!" on
// the end screen, the points of each merge rising from its cell, the notes
// for a tool the player cannot pay for and for what cannot be opened, and the
// clock's last ten seconds — all on game time, so each is seen frame for frame.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "game/game_mng.h"
#include "platform/services/activity_bridge.h"
#include "platform/ui/text.h"

namespace tessoro_test {
namespace {

using Moments = ConsoleFixture;

// The text a moment shows ("Banner", "Note", "PointsPopup"); "" when none is up.
std::string Shown(ConsoleFixture& f, const std::string& which) {
  tessoro::platform::Object* layer = f.Find("MomentsCanvas/Moments");
  if (!layer) return "<no moments layer>";
  for (const auto& o : layer->children()) {
    if (o->name() != which || o->destroyed() || !o->activeSelf()) continue;
    tessoro::platform::Object* label = o->Find("Text");
    auto* t = label ? label->GetComponent<tessoro::platform::Text>() : nullptr;
    return t ? t->text() : "<no text>";
  }
  return "";
}

std::string LabelOr(const json& s, const std::string& name) {
  return s["labels"].contains(name) ? s["labels"][name].get<std::string>() : "";
}

TEST_F(Moments, AFullBoardIsNamedOverTheGamesEndAndTheBannerGoesAway) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  EXPECT_EQ(Shown(*this, "Banner"), "") << "nothing shows before the end";
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  json s = State();
  EXPECT_EQ(s["status"], "END");
  EXPECT_EQ(Shown(*this, "Banner"), "Board full!");
  Advance(1.5);
  EXPECT_EQ(Shown(*this, "Banner"), "") << "the banner is brief";

  // A new game clears what the last one said, at once.
  Press("UIOverViewReplayAction");
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  ASSERT_EQ(Shown(*this, "Banner"), "Board full!");
  Press("UIOverViewReplayAction");
  EXPECT_EQ(Shown(*this, "Banner"), "");
}

// The clock's last ten seconds turn it red and tick once a second; running
// out names the end.
TEST_F(Moments, TheClocksLastSecondsAreRedAndTickAndRunningOutIsNamed) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(2);
  auto clockIsRed = [] {
    auto* t = GameMng::instance->modeText.get();
    return t && t->color.r > 0.9f && t->color.g < 0.5f;
  };
  Advance(109.5);
  Drain();
  EXPECT_EQ(State()["labels"]["ModeText"], "Time: 11s");
  EXPECT_FALSE(clockIsRed());
  Advance(1);
  EXPECT_EQ(State()["labels"]["ModeText"], "Time: 10s");
  EXPECT_TRUE(clockIsRed());
  Advance(9);
  EXPECT_EQ(State()["labels"]["ModeText"], "Time: 1s");
  EXPECT_EQ(TakeSounds(), Strings(10, "CLICK")) << "one tick for each of 10 … 1";
  Advance(1.5);
  const json s = State();
  EXPECT_EQ(s["status"], "END");
  EXPECT_EQ(Shown(*this, "Banner"), "Time's up!");

  Press("UIOverViewReplayAction");
  EXPECT_FALSE(clockIsRed()) << "a new game's clock starts in its own colour";
}

TEST_F(Moments, NewBestShowsOnlyWhenTheScoreBeatTheStoredBest) {
  const struct {
    int stored;
    bool shown;
  } cases[] = {{0, true}, {1000000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"normal_hiscore", c.stored}}}));
    StartGame(0);
    ASSERT_NO_FATAL_FAILURE(MergeOnce());
    ASSERT_GT(State()["score"].get<int>(), 0);
    ASSERT_NO_FATAL_FAILURE(EndGame());
    EXPECT_EQ(LabelOr(State(), "NewBest"), c.shown ? "New Best!" : "");
    Stop();
  }
}

// Each booking rises as "+N" from the cell the group merged into, and is gone
// when the drop has settled.
TEST_F(Moments, EachMergeRisesAsItsPointsFromItsCell) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  SetBoard({".....", ".....", ".....", ".....", "11..."});
  SetSingle(1);
  const Pt target = Cell(0, -2);
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), target));
  int seen = -1;
  json where;
  for (int i = 0; i < 90 && seen < 0; ++i) {
    Cmd("frames 1");
    seen = PlusAmount(Shown(*this, "PointsPopup"));
    if (seen >= 0) where = Cmd("locate PointsPopup");
  }
  ASSERT_GT(seen, 0) << "no points rose";
  EXPECT_NEAR(Centre(where).x, target.x, 1.0) << "from the merge's cell";
  EXPECT_NEAR(Centre(where).y, target.y, 40.0);
  Cmd("settle");
  const json s = State();
  EXPECT_EQ(s["score"].get<int>(), seen) << "what rose is what the merge booked";
  EXPECT_EQ(Shown(*this, "PointsPopup"), "") << "the popup is gone once settled";
}

TEST_F(Moments, AToolThePlayerCannotPayForSaysSoAsTheStoreOpens) {
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"coins", 10}}}));
  StartGame(0);
  Press("UIGamingViewDeleteAction");
  json s = State();
  EXPECT_TRUE(Has(s["screens"], "shopView"));
  EXPECT_EQ(Shown(*this, "Note"), "Not enough coins");
  Advance(2);
  EXPECT_EQ(Shown(*this, "Note"), "");

  Press("UIShopViewCloseAction");
  ASSERT_NO_FATAL_FAILURE(BombTo(Cell(0, 0)));
  s = State();
  EXPECT_TRUE(Has(s["screens"], "shopView"));
  EXPECT_EQ(Shown(*this, "Note"), "Not enough coins") << "the bomb too";
}

// The balance counts down to what a tool cost, through the values between,
// and then shows exactly the stored balance; a screen that comes up shows
// the balance as it is.
TEST_F(Moments, TheCoinBalanceCountsToEachNewValue) {
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"coins", 1000}}}));
  StartGame(0);
  Cmd("frames 2");
  EXPECT_EQ(LabelOr(State(), "CoinView/Value"), "1000") << "no count on the way in";
  Press("UIGamingViewDeleteAction");
  std::vector<int> seen;
  for (int i = 0; i < 150; ++i) {
    Cmd("frames 1");
    const int v = std::stoi(LabelOr(State(), "CoinView/Value"));
    if (seen.empty() || seen.back() != v) seen.push_back(v);
  }
  ASSERT_EQ(Coins(), 750);
  ASSERT_GE(seen.size(), 4u) << "the balance jumped";
  EXPECT_EQ(seen.front(), 1000);
  EXPECT_EQ(seen.back(), 750);
  EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend())) << "it only counts down";

  Press("UIGamingViewPauseAction");
  Press("PauseViewHomeAction");
  Cmd("frames 1");
  EXPECT_EQ(LabelOr(State(), "CoinView/Value"), "750");
}

class RefusingBridge : public tessoro::platform::ActivityBridge {
 public:
  bool Call(std::string_view, const std::vector<std::string>&) override { return false; }
};

TEST_F(Moments, WhatNothingHereCanOpenSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"music", 1}}}));
  Engine().SetActivity(std::make_unique<RefusingBridge>());
  Press("UIBeginViewSettingsAction");
  Drain();
  Press("SettingsViewFeedbackAction");
  json s = State();
  EXPECT_EQ(Shown(*this, "Note"), "Nothing on this device can open that");
  EXPECT_EQ(s["sounds"], json({"CLICK", "CANNOTDROP"}));
  Press("CloseSettingsView");
  Advance(2);

  Press("UIBeginViewShopAction");
  Advance(1);
  Press("RestorePurchases");
  EXPECT_EQ(Shown(*this, "Note"), "Nothing to restore on this device");
}

}  // namespace
}  // namespace tessoro_test
