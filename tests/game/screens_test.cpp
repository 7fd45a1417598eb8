// The screens and their handlers through the real buttons: which screens show
// after each press, with the sounds and analytics events of each step; the
// home screen's score and coin displays; the end screen's digit pictures.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "game/game_mng.h"
#include "platform/render/resources.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace tessoro_test {
namespace {

using Screens = ConsoleFixture;

// One row of the walk through the screens. The action takes the fixture as an argument and touches
// it only when run, so the whole table can be built before the game is started. Screens, sounds
// and events are compared as ordered lists, so a row must give them in the order they are
// reported, as in "shopView" before "endView" for the store opened over the end screen.
struct Step {
  std::string what;
  std::function<void(ConsoleFixture&)> act;
  std::vector<std::string> screens;
  std::vector<std::string> sounds;
  std::vector<std::string> events;
  // An interstitial asked for at random may add one event with this prefix.
  std::string mayAlsoSend;
};

// The name is captured by value because the returned function is stored in the table and runs long
// after the parameter is gone.
std::function<void(ConsoleFixture&)> PressOf(std::string name) {
  return [name](ConsoleFixture& f) { f.Cmd("press " + name); };
}

// Ends the game in play by filling the board.
std::function<void(ConsoleFixture&)> EndTheGame() {
  // ASSERT macros need a function returning void, and a fatal failure here leaves only this
  // lambda: the loop that called it still goes on to compare the screens.
  return [](ConsoleFixture& f) { ASSERT_NO_FATAL_FAILURE(f.FillBoard()); };
}

// The rows form one continuous session. Each starts from the screens the row before it left, so a
// row cannot be moved or removed alone: closing the store over the end screen, for example, needs
// both the game ended and the store opened by the two rows above it.
TEST_F(Screens, EveryHandlerShowsItsScreensWithItsSoundsAndEventsInOrder) {
  const std::vector<Step> steps = {
      {"store from home", PressOf("UIBeginViewShopAction"), {"beginView", "shopView"}, {"WINDOW_OPEN"}, {}, ""},
      {"close the store", PressOf("UIShopViewCloseAction"), {"beginView"}, {"WINDOW_CLOSE"}, {}, ""},
      {"settings from home", PressOf("UIBeginViewSettingsAction"), {"beginView", "settingsView"}, {"WINDOW_OPEN"}, {}, ""},
      {"close the settings", PressOf("CloseSettingsView"), {"beginView"}, {"WINDOW_CLOSE"}, {}, ""},
      {"language panel", PressOf("UIBeginViewShowLanguageView"), {"beginView", "languageView"}, {}, {}, ""},
      {"close the language panel", PressOf("UIBeginViewCloseLanguageView"), {"beginView"}, {}, {}, ""},
      {"start Invisible", PressOf("UIBeginViewStartGameAction 1"), {"gamingView"}, {"CLICK"}, {"beginview:mode:invisible"}, ""},
      {"pause", PressOf("UIGamingViewPauseAction"), {"gamingView", "pauseView"}, {"CLICK"}, {}, ""},
      {"resume", PressOf("UIGamingViewClosePauseView"), {"gamingView"}, {"CLICK"}, {}, ""},
      {"pause again", PressOf("UIGamingViewPauseAction"), {"gamingView", "pauseView"}, {"CLICK"}, {}, ""},
      {"home from the pause panel", PressOf("PauseViewHomeAction"), {"beginView"}, {"CLICK"}, {}, "gamingview:returnhome:"},
      {"the pause panel cannot be reached from home",
       [](ConsoleFixture& f) {
         // These presses are meant to be refused. The default of true makes a reply without an
         // "ok" field fail the check instead of passing as a refusal.
         EXPECT_FALSE(f.Raw("press UIGamingViewClosePauseView").value("ok", true));
         EXPECT_FALSE(f.Raw("press PauseViewHomeAction").value("ok", true));
       },
       {"beginView"}, {}, {}, ""},
      {"start Time", PressOf("UIBeginViewStartGameAction 2"), {"gamingView"}, {"CLICK"}, {"beginview:mode:time"}, ""},
      {"the game ends", EndTheGame(), {"endView"}, {"DROP", "GAMEOVER", "COIN_IN"}, {}, "endview:"},
      {"store from the end screen", PressOf("UIOverViewShopAction"), {"shopView", "endView"}, {"CLICK"}, {"endview:openshopaction"}, ""},
      {"close the store over the end screen", PressOf("UIShopViewCloseAction"), {"endView"}, {"WINDOW_CLOSE"}, {}, ""},
      {"replay from the end screen", PressOf("UIOverViewReplayAction"), {"gamingView"}, {"CLICK"}, {"endview:replayaction"}, ""},
      {"pause", PressOf("UIGamingViewPauseAction"), {"gamingView", "pauseView"}, {"CLICK"}, {}, ""},
      {"replay from the pause panel", PressOf("UIOverViewReplayAction"), {"gamingView"}, {"CLICK"}, {}, "gamingview:replayaction:"},
      {"the game ends again", EndTheGame(), {"endView"}, {"DROP", "GAMEOVER", "COIN_IN"}, {}, "endview:"},
      {"home from the end screen", PressOf("UIOverViewHomeAction"), {"beginView"}, {"CLICK"}, {}, ""},
  };

  ASSERT_NO_FATAL_FAILURE(Start());
  json s = State();
  ASSERT_EQ(s["screens"], json({"beginView"}));
  // Whatever the start gathered must go first, or it would be counted against the first row.
  Drain();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*this);
    s = State();
    EXPECT_EQ(s["screens"], json(step.screens));
    // Gathered over the whole step: a step that waits reads the state on the way.
    EXPECT_EQ(TakeSounds(), step.sounds);
    const Strings all = TakeEvents();
    Strings events = all;
    // The extra event is forgiven only when it comes last, starts with the row's prefix and is the
    // sole surplus. For the row "the game ends", which expects no events, one "endview:..." event
    // is popped and the empty lists match, while two of them are both kept and the row fails. The
    // message below still prints the full list.
    if (!step.mayAlsoSend.empty() && !events.empty() && events.back().rfind(step.mayAlsoSend, 0) == 0 &&
        events.size() == step.events.size() + 1)
      events.pop_back();
    EXPECT_EQ(events, step.events) << "all events: " << Joined(all);
  }
}

// The pause panel and the end screen share the handler UIOverViewReplayAction, so the event sent
// has to depend on where it was pressed. Each seed tries both places in one session, first the
// panel and then the end screen.
TEST_F(Screens, ReplayIsCountedOnlyWhenPressedOnTheEndScreen) {
  // Several seeds, so that the interstitial draw goes both ways.
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Launch l;
    l.seed = seed;
    ASSERT_NO_FATAL_FAILURE(Start(l));
    StartGame(0);
    Press("UIGamingViewPauseAction");
    // Starting a game sends an event of its own, which would fail the prefix check below if it
    // were still waiting.
    Drain();
    Press("UIOverViewReplayAction");
    json s = State();
    EXPECT_FALSE(Has(s["events"], "endview:replayaction")) << s["events"];
    for (const auto& e : s["events"])
      EXPECT_EQ(e.get<std::string>().rfind("gamingview:replayaction:", 0), 0u) << e;
    EXPECT_EQ(s["status"], "GAMING");
    EXPECT_EQ(s["screens"], json({"gamingView"})) << "the replay closes the pause panel";

    ASSERT_NO_FATAL_FAILURE(FillBoard());
    // The end of the game may send an "endview:" event, which would otherwise take first place in
    // the list and raise its count.
    Drain();
    Press("UIOverViewReplayAction");
    s = State();
    // This must stop the test before the indexing below: on an array that is not const, operator[]
    // past the end fills it with nulls, so an empty list would then have a size of 1.
    ASSERT_FALSE(s["events"].empty());
    EXPECT_EQ(s["events"][0], "endview:replayaction");
    EXPECT_EQ(s["events"].size(), 1u) << "no interstitial for a replay from the end screen: " << s["events"];
    Stop();
  }
}

TEST_F(Screens, TheCoinDisplayFollowsTheScoreDisplayOnTheHomeScreen) {
  const std::int32_t scores[] = {0, 12345, 1234567890};
  // These rely on the order of the scores: the first, 0, gives the narrowest width and the last,
  // with ten digits, leaves its width in widest.
  double narrowest = 0, widest = 0;
  for (std::int32_t hiscore : scores) {
    SCOPED_TRACE("normal_hiscore " + std::to_string(hiscore));
    ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"normal_hiscore", hiscore}}}));
    Cmd("frames 2");
    const json s = State();
    EXPECT_EQ(s["labels"]["ScoreView/Value"], std::to_string(hiscore));
    const json score = Cmd("locate ScoreView"), coin = Cmd("locate CoinView");
    const double sx = score["x"].get<double>(), sw = score["w"].get<double>();
    EXPECT_DOUBLE_EQ(sx, 100);
    // The coin display begins 50 past the right edge of the score display. With the score at x 100
    // and a width of 200, it would stand at 350.
    EXPECT_NEAR(coin["x"].get<double>(), sx + sw + 50, 0.01);
    EXPECT_DOUBLE_EQ(coin["y"].get<double>(), score["y"].get<double>()) << "only x follows";
    if (hiscore == 0) narrowest = sw;
    widest = sw;
    Stop();
  }
  EXPECT_GT(widest, narrowest) << "a longer score widens its display";

  // The display follows a change of width while the screen is up: the high
  // score shown is the current mode's.
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"normal_hiscore", 7}, {"time_hiscore", 987654321}}}));
  Cmd("frames 2");
  // Measured while the one-digit normal score shows. Coming home from mode 2 puts nine digits
  // there in the same session, so the coins must have moved right since this reading.
  const double before = Cmd("locate CoinView")["x"].get<double>();
  StartGame(2);
  Press("UIGamingViewPauseAction");
  Press("PauseViewHomeAction");
  Cmd("frames 2");
  EXPECT_EQ(State()["labels"]["ScoreView/Value"], "987654321");
  const json score = Cmd("locate ScoreView"), coin = Cmd("locate CoinView");
  EXPECT_NEAR(coin["x"].get<double>(), score["x"].get<double>() + score["w"].get<double>() + 50, 0.01);
  EXPECT_GT(coin["x"].get<double>(), before);
}

// Where a UI element sits on the screen, and where a label's text is drawn
// in it (right-aligned, shrunk to its rectangle when too wide).
struct Span {
  float left, right;
};
// Only the horizontal extent is kept, from the two corners of one edge of the rectangle. Taking
// the smaller and larger x keeps left from exceeding right even if the matrix mirrors the object.
Span SpanOf(const tessoro::platform::Object& o) {
  const auto m = o.WorldMatrix();
  const auto l = o.LocalRect();
  const float a = m.Apply({l.x, l.y}).x, b = m.Apply({l.xMax(), l.y}).x;
  return {std::min(a, b), std::max(a, b)};
}
// In a rectangle from 100 to 300, text preferring 80 spans 220 to 300, and text preferring 260 is
// held to the full 100 to 300. An object without a Text component gives an empty span at its right
// edge.
Span DrawnTextOf(tessoro::platform::Object& o) {
  const Span r = SpanOf(o);
  auto* t = o.GetComponent<tessoro::platform::Text>();
  const float w = t ? std::min(t->preferredWidth(), r.right - r.left) : 0;
  return {r.right - w, r.right};
}

// Long numbers stay clear of their pictures, and both headers read trophy
// first, then coins.
TEST_F(Screens, SevenDigitNumbersStayClearOfTheirPicturesAndTheHeadersAgree) {
  ASSERT_NO_FATAL_FAILURE(
      Start({.settings = {{"normal_hiscore", 1234567}, {"coins", 9876543}, {"invisible_hiscore", 5}}}));
  Cmd("frames 2");
  auto* home = Find("Canvas/BeginView/TopBar");
  ASSERT_TRUE(home);
  const Span homeBest = SpanOf(*home->Find("ScoreView")), homeCoins = SpanOf(*home->Find("CoinView"));
  EXPECT_LT(homeBest.right, homeCoins.left) << "home: trophy, then coins";
  EXPECT_EQ(State()["labels"]["ModeCaption"], "Best in Normal") << "the home trophy names its mode";

  StartGame(0);
  GameMng::instance->bombTimes = 10;  // a price of 1024000
  Cmd("frames 2");
  const json s = State();
  auto* game = Find("Canvas/GamingView");
  ASSERT_TRUE(game);
  auto* best = game->Find("BestView");
  auto* coins = game->Find("CoinView");
  ASSERT_TRUE(best && coins);
  EXPECT_LT(SpanOf(*best).right, SpanOf(*coins).left) << "in play too: trophy, then coins";
  for (auto* pill : {best, coins}) {
    SCOPED_TRACE(pill->name());
    EXPECT_GE(DrawnTextOf(*pill->Find("Value")).left, SpanOf(*pill->Find("Icon")).right);
    EXPECT_LE(SpanOf(*pill).right, 540.f) << "on the screen";
  }
  EXPECT_EQ(s["labels"]["BestView/Value"], "1234567");

  auto* price = game->Find("BottomView/BombPlate/BombPrice");
  ASSERT_TRUE(price);
  EXPECT_EQ(s["labels"]["BombPrice"], "-1024000");
  // The bomb's place comes from the console and the price's from the world matrix, so the
  // comparison holds only while both measure in the same units.
  const json bomb = Cmd("locate bomb");
  EXPECT_GE(DrawnTextOf(*price).left, bomb["x"].get<float>() + bomb["w"].get<float>()) << "the price clears the bomb";

  // Back home after another mode: the caption follows the mode counted.
  Press("UIGamingViewPauseAction");
  Press("PauseViewHomeAction");
  StartGame(1);
  Press("UIGamingViewPauseAction");
  Press("PauseViewHomeAction");
  Cmd("frames 1");
  EXPECT_EQ(State()["labels"]["ModeCaption"], "Best in Invisible");
}

// The pictures under the end screen's score, by sprite name.
struct Digits {
  // The two lists run in parallel, one entry for each picture. The pointers are weak so that
  // remembering a picture does not keep it alive and spoil the later check that it has gone.
  std::vector<std::string> names;
  std::vector<std::weak_ptr<tessoro::platform::Object>> objects;
};

// Children already marked destroyed may still be listed by their parent, so they are passed over.
// A child without a sprite gets a placeholder name, which makes the comparison fail visibly
// instead of shortening the list. A null object counts as having no pictures.
Digits DigitsOf(tessoro::platform::Object* scoreValue) {
  Digits d;
  if (!scoreValue) return d;
  for (const auto& ch : scoreValue->children()) {
    if (ch->destroyed()) continue;
    auto* img = ch->GetComponent<tessoro::platform::Image>();
    d.names.push_back(img && img->sprite ? img->sprite->name : "<no picture>");
    d.objects.push_back(ch);
  }
  return d;
}

// "1,000" becomes digit_1, digit_sep, digit_0, digit_0, digit_0.
std::vector<std::string> Pictures(const std::string& digits) {
  std::vector<std::string> out;
  for (char c : digits) out.push_back(c == ',' ? "digit_sep" : std::string("digit_") + c);
  return out;
}

TEST_F(Screens, TheEndScreenDrawsTheScoreInDigitPicturesAfreshEachTime) {
  // The console shows no children of an object, so the end screen's score
  // pictures are read from the scene itself.
  const struct {
    // A long number comes before a short one on purpose of the check: seven pictures for "100,000"
    // and then three for "999", so any left over would show up in the names.
    std::int32_t score;
    const char* drawn;
  } cases[] = {{100000, "100,000"}, {999, "999"}, {1000, "1,000"}, {0, "0"}, {1234567, "1,234,567"}};
  const std::string path = "Canvas/EndView/Panel/ScoreValue";

  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  std::vector<std::weak_ptr<tessoro::platform::Object>> earlier;
  for (const auto& c : cases) {
    SCOPED_TRACE("score " + std::to_string(c.score));
    GameMng* g = GameMng::instance.get();
    ASSERT_NE(g, nullptr);
    // Written straight into the game before the last drop. The check of the state's score below
    // confirms that the drop and the ending left it unchanged.
    g->score = c.score;
    ASSERT_NO_FATAL_FAILURE(FillBoard());
    const json s = State();
    ASSERT_EQ(s["status"], "END");
    ASSERT_EQ(s["score"], c.score);
    tessoro::platform::Object* view = Find(path);
    ASSERT_NE(view, nullptr) << path;
    const Digits d = DigitsOf(view);
    EXPECT_EQ(d.names, Pictures(c.drawn));
    // An earlier picture may be freed altogether, so that the lock gives null, or still be held
    // somewhere but marked destroyed. Either counts as gone. The first pass has nothing to
    // compare.
    for (const auto& old : earlier) {
      auto o = old.lock();
      EXPECT_TRUE(!o || o->destroyed()) << "a picture of an earlier showing is still there";
      for (const auto& now : d.objects) EXPECT_NE(now.lock(), o);
    }
    earlier = d.objects;

    // Besides hiding the end screen, this puts a game back in play, which the next pass needs
    // before it can set a score and fill the board.
    Press("UIOverViewReplayAction");
    Cmd("frames 1");
    EXPECT_TRUE(DigitsOf(Find(path)).names.empty()) << "hiding the end screen removes its pictures";
  }
}

TEST_F(Screens, TheExitPromptsQuitButtonShowsLeavingNotHome) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The icon is read from the scene without opening the prompt, so the object must exist from the
  // start of the session.
  auto* icon = Find("AdSandbox/ExitPrompt/Panel/QuitBtn/Icon");
  ASSERT_NE(icon, nullptr);
  auto* img = icon->GetComponent<tessoro::platform::Image>();
  ASSERT_TRUE(img && img->sprite);
  EXPECT_EQ(img->sprite->name, "icon_exit") << "quitting the game is not going home";
}

}  // namespace
}  // namespace tessoro_test
