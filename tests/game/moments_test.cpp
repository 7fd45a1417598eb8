// The game's moments in words: the banner at a game's end, "New best!" on
// the end screen, the points of each merge rising from its cell, the notes
// for a tool the player cannot pay for and for what cannot be opened, and the
// clock's last ten seconds — all on game time, so each is seen frame for frame.
#include <algorithm>
#include <functional>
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

int Times(const Strings& v, const std::string& what) { return static_cast<int>(std::count(v.begin(), v.end(), what)); }

// The board fills: the banner says so alone for a moment, then the offer
// (a video to offer) or the end screen (none) takes over from it, with the
// same sounds, events and payment as ever.
TEST_F(Moments, AFullBoardIsNamedAloneBeforeItsOfferOrEndScreen) {
  const struct {
    const char* ads;
    const char* then;
  } cases[] = {{"off", "endView"}, {"on", "gainCoinsView"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    ASSERT_NO_FATAL_FAILURE(Start({.ads = c.ads, .settings = {{"coins", 500}}}));
    StartGame(0);
    if (std::string(c.ads) == "on") {
      ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
    }
    EXPECT_EQ(Shown(*this, "Banner"), "") << "nothing shows before the end";
    SetBoard(kAlmostFullBoard);
    SetSingle(1);
    Drain();
    ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(2, 2)));
    json s = State();
    EXPECT_EQ(Shown(*this, "Banner"), "Board full!");
    EXPECT_EQ(s["status"], "GAMING");
    EXPECT_TRUE(s["leading"].get<bool>());
    EXPECT_FALSE(Has(s["screens"], c.then)) << "the banner comes first";
    Advance(0.8);
    s = State();
    EXPECT_EQ(Shown(*this, "Banner"), "Board full!");
    EXPECT_FALSE(Has(s["screens"], c.then)) << "for about a second";
    EXPECT_EQ(s["coins"], 500) << "nothing is paid before the end";
    Advance(0.3);
    s = State();
    EXPECT_TRUE(Has(s["screens"], c.then)) << s["screens"];
    EXPECT_EQ(Shown(*this, "Banner"), "") << "the banner gives way to what it announced";
    EXPECT_FALSE(s["leading"].get<bool>());
    if (std::string(c.then) == "gainCoinsView") {
      EXPECT_EQ(s["status"], "GAMING");
      Press("UIGamingViewGainCoinsCancelAction");
    }
    s = State();
    EXPECT_EQ(s["status"], "END");
    const int gain = s["coins"].get<int>() - 500;
    EXPECT_TRUE(gain >= 1 && gain <= 8) << gain;
    const Strings sounds = TakeSounds();
    EXPECT_EQ(Times(sounds, "GAMEOVER"), 1) << Joined(sounds);
    EXPECT_EQ(Times(sounds, "COIN_IN"), 1) << Joined(sounds);
    EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), "GAMEOVER") < std::find(sounds.begin(), sounds.end(), "COIN_IN"));
    const Strings events = TakeEvents();
    const Strings expected = std::string(c.ads) == "on"
                                 ? Strings{"endview:showinterstitialad:0", "gamingview:gainview:intersitialad"}
                                 : Strings{"endview:showinterstitialad:0"};
    EXPECT_EQ(events, expected);
    Stop();
  }
}

// An Invisible game fills its board while the pause panel is up: the banner
// comes over the panel, and a replay from it clears the banner at once and
// calls off the old game's end, which then neither ends nor pays the new one.
TEST_F(Moments, ANewGameClearsTheBannerAndCallsOffWhatItLedInto) {
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"coins", 500}}}));
  StartGame(1);
  SetBoard(kAlmostFullBoard);
  SetSingle(1);
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(2, 2)));
  Press("UIGamingViewPauseAction");  // while the full board still shows its values
  ASSERT_TRUE(WaitUntil([](const json& s) { return s.value("leading", false); }, 2));
  ASSERT_EQ(Shown(*this, "Banner"), "Board full!");
  ASSERT_TRUE(Screen("pauseView"));
  Drain();
  Press("UIOverViewReplayAction");
  EXPECT_EQ(Shown(*this, "Banner"), "") << "cleared at once";
  Advance(2);
  const json s = State();
  EXPECT_EQ(s["status"], "GAMING");
  EXPECT_EQ(s["screens"], json({"gamingView"}));
  EXPECT_EQ(s["coins"], 500) << "the game given up is not paid";
  EXPECT_FALSE(Has(TakeSounds(), "COIN_IN"));
  EXPECT_NE(s["piece"]["kind"], "none") << "the new game goes on";
}

// A Time game's clock has just run out with a piece on offer: its banner is
// up and the offer is not yet. Call through ASSERT_NO_FATAL_FAILURE.
void RunOutTheClock(ConsoleFixture& f) {
  f.Advance(119.5);
  for (int i = 0; i < 200 && !f.State()["leading"].get<bool>(); ++i) f.Cmd("frames 1");
  ASSERT_TRUE(f.State()["leading"].get<bool>()) << "the clock did not run out";
  ASSERT_EQ(Shown(f, "Banner"), "Time's up!");
}

// While the banner stands alone nothing the player does acts: the board takes
// no drop, the tools and the pause button take no press, the back key does
// what it does on the offer; the offer then opens and the game ends once.
TEST_F(Moments, NothingDoneDuringTheBannerActsAndTheGameEndsOnce) {
  struct Case {
    const char* name;
    int coins;
    std::function<void(ConsoleFixture&)> act;
    Strings sounds;
    const char* ad = "none";  // what the ad stand-in shows afterwards
    bool doublePiece = false;
  };
  const auto drop = [](ConsoleFixture& f) { f.DragTo(f.Locate("piece:1"), f.Cell(0, 0)); };
  const Case cases[] = {
      {"a drop", 5000, drop, {"CANNOTDROP"}},
      {"a drop of a double piece", 5000, drop, {"CANNOTDROP"}, "none", true},
      {"a delete press", 5000, [](ConsoleFixture& f) { f.Press("UIGamingViewDeleteAction"); }, {}},
      {"a delete press short of coins", 0, [](ConsoleFixture& f) { f.Press("UIGamingViewDeleteAction"); }, {}},
      {"a bomb drag", 5000, [](ConsoleFixture& f) { f.BombTo(f.Cell(0, 0)); }, {}},
      {"a bomb drag short of coins", 0, [](ConsoleFixture& f) { f.BombTo(f.Cell(0, 0)); }, {}},
      {"the pause button", 5000, [](ConsoleFixture& f) { f.Press("UIGamingViewPauseAction"); }, {}},
      {"the back key", 5000, [](ConsoleFixture& f) { f.Cmd("key back"); }, {}, "exit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start({.ads = "on", .settings = {{"coins", c.coins}}}));
    StartGame(2);
    ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
    if (c.doublePiece) SetDouble(3, 4);
    else SetSingle(3);
    const json piece = Cmd("locate piece:1"), bomb = Cmd("locate bomb");
    ASSERT_NO_FATAL_FAILURE(RunOutTheClock(*this));
    const json before = State();
    Drain();
    ASSERT_NO_FATAL_FAILURE(c.act(*this));
    json s = State();
    ASSERT_TRUE(s["leading"].get<bool>()) << "the act came after the banner";
    EXPECT_EQ(s["sounds"], json(c.sounds));
    EXPECT_EQ(s["events"], json::array());
    EXPECT_EQ(s["board"], before["board"]);
    EXPECT_EQ(s["piece"], before["piece"]);
    EXPECT_TRUE(SameRect(Cmd("locate piece:1"), piece)) << "the piece is in its place";
    EXPECT_TRUE(SameRect(Cmd("locate bomb"), bomb)) << "the bomb is in its place";
    EXPECT_EQ(s["coins"], c.coins);
    EXPECT_EQ(s["prices"], before["prices"]);
    EXPECT_EQ(s["screens"], json({"gamingView"}));
    EXPECT_EQ(Shown(*this, "Note"), "");
    EXPECT_EQ(s["ad"], c.ad);

    Settle();
    s = State();
    EXPECT_EQ(s["status"], "GAMING");
    EXPECT_TRUE(Has(s["screens"], "gainCoinsView")) << "the offer follows the banner all the same";
    EXPECT_FALSE(Has(s["screens"], "shopView"));
    if (AdShowing() == "exit") {
      Cmd("key back");  // Keep Playing
      Cmd("frames 2");
    }
    ASSERT_EQ(AdShowing(), "none");
    Press("UIGamingViewGainCoinsCancelAction");
    Advance(2);
    s = State();
    EXPECT_EQ(s["status"], "END");
    const int gain = s["coins"].get<int>() - c.coins;
    EXPECT_TRUE(gain >= 1 && gain <= 8) << "paid once: " << gain;
    const Strings events = TakeEvents(), sounds = TakeSounds();
    EXPECT_EQ(Times(events, "endview:showinterstitialad:0"), 1) << Joined(events);
    EXPECT_EQ(Times(sounds, "COIN_IN"), 1) << Joined(sounds);
    EXPECT_EQ(LogText().find("no game in play to end"), std::string::npos) << "a second end was tried";
    Stop();
  }
}

// The clock runs out while a chain is being resolved: the chain stops, its
// end is named "Time's up!" once, and the game ends once.
TEST_F(Moments, AClockRunningOutMidChainIsNamedOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(2);
  Advance(118.5);
  // Two merges in a row: three 1s make a 2, which merges with two 2s.
  SetBoard({".....", ".....", ".1.22", "..1..", "....."});
  SetSingle(1);
  for (int i = 0; i < 120 && State()["countDown"].get<int>() > 0; ++i) Cmd("frames 1");
  ASSERT_EQ(State()["countDown"], 0);
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(0, 0)));
  bool resolvingBefore = false;
  json s = State();
  for (int i = 0; i < 120 && !s["leading"].get<bool>(); ++i) {
    resolvingBefore = s["resolving"].get<bool>();
    Cmd("frames 1");
    s = State();
  }
  ASSERT_TRUE(s["leading"].get<bool>()) << "the clock did not run out";
  EXPECT_TRUE(resolvingBefore) << "the chain was over before the clock ran out";
  EXPECT_FALSE(s["resolving"].get<bool>()) << "the chain stops at the end";
  EXPECT_EQ(Shown(*this, "Banner"), "Time's up!");
  Settle();
  Advance(2);
  EXPECT_EQ(Status(), "END");
  const Strings sounds = TakeSounds(), events = TakeEvents();
  EXPECT_EQ(Times(sounds, "GAMEOVER"), 1) << Joined(sounds);
  EXPECT_EQ(Times(sounds, "COIN_IN"), 1) << Joined(sounds);
  EXPECT_EQ(Times(events, "endview:showinterstitialad:0"), 1) << Joined(events);
  EXPECT_EQ(LogText().find("no game in play to end"), std::string::npos);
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
  EXPECT_EQ(Shown(*this, "Banner"), "Time's up!");
  EXPECT_EQ(Status(), "GAMING") << "the banner comes before the end";
  Advance(1);
  EXPECT_EQ(Status(), "END");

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

// A tool the player cannot pay for says so alone for a moment, then the
// store opens under the note. A second press meanwhile is not taken, and the
// back key calls the store off as it would close it.
TEST_F(Moments, AToolThePlayerCannotPayForSaysSoBeforeTheStoreOpens) {
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"coins", 10}}}));
  StartGame(0);
  Drain();
  Press("UIGamingViewDeleteAction");
  json s = State();
  EXPECT_EQ(Shown(*this, "Note"), "Not enough coins");
  EXPECT_FALSE(Has(s["screens"], "shopView")) << "the note comes first";
  EXPECT_EQ(s["sounds"], json({"CLICK"}));
  EXPECT_EQ(s["events"], json({"gamingview:deleteaction:250"}));
  Advance(0.5);
  Press("UIGamingViewDeleteAction");
  Press("UIGamingViewPauseAction");
  s = State();
  EXPECT_EQ(s["sounds"], json::array()) << "a second press is not taken";
  EXPECT_EQ(s["events"], json::array());
  EXPECT_EQ(s["screens"], json({"gamingView"}));
  Advance(0.3);
  EXPECT_FALSE(Screen("shopView")) << "for about a second";
  Advance(0.3);
  s = State();
  EXPECT_TRUE(Has(s["screens"], "shopView"));
  EXPECT_EQ(s["sounds"], json({"WINDOW_OPEN"})) << "the store opens once";
  EXPECT_EQ(Shown(*this, "Note"), "Not enough coins") << "the note stays over the store a while";
  Advance(2);
  EXPECT_EQ(Shown(*this, "Note"), "");

  Press("UIShopViewCloseAction");
  ASSERT_NO_FATAL_FAILURE(BombTo(Cell(0, 0)));
  EXPECT_EQ(Shown(*this, "Note"), "Not enough coins") << "the bomb too";
  Settle();
  EXPECT_TRUE(Screen("shopView"));
  Press("UIShopViewCloseAction");
  Advance(2);

  Drain();
  Press("UIGamingViewDeleteAction");
  Cmd("key back");
  Advance(1.5);
  s = State();
  EXPECT_FALSE(Has(s["screens"], "shopView")) << "the back key called the store off";
  EXPECT_EQ(s["ad"], "none") << "and asked nothing else";
  EXPECT_EQ(s["sounds"], json({"CLICK"}));
  Press("UIGamingViewDeleteAction");
  Settle();
  EXPECT_TRUE(Screen("shopView")) << "the tool asks again";
  Press("UIShopViewCloseAction");

  // The board fills while the store is on its way: the game's end takes over.
  SetBoard(kAlmostFullBoard);
  SetSingle(1);
  Drain();
  Press("UIGamingViewDeleteAction");
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(2, 2)));
  EXPECT_EQ(Shown(*this, "Banner"), "Board full!");
  Settle();
  EXPECT_EQ(Status(), "END");
  EXPECT_FALSE(Screen("shopView"));
  EXPECT_FALSE(Has(TakeSounds(), "WINDOW_OPEN"));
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
