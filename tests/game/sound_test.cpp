// The sound switch and the effects the buttons ask for: every press plays its
// effects in order while the sound is on and none while it is off, and the
// settings screen's sound button flips, saves and shows the switch.
#include <functional>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "economy/sound_mng.h"
#include "platform/audio/audio.h"
#include "platform/ui/image.h"

namespace tessoro_test {
namespace {

// Most of these tests drive the running game through console commands and read the outcome from
// State(), whose list of sounds holds what was asked for since the previous read. SoundWalk
// supplies one list of steps that is run twice, with the switch on and with it off, so both runs
// press the same buttons in the same order. Sound works with files on disk and real audio sources,
// so it can compare the saved file, the live sources and the drawn switch. Since a read empties
// the list, each check of effects must come before the next State() call.
class Sound : public ConsoleFixture {
 protected:
  Sound() {
    filesOnDisk_ = true;
    realSound_ = true;
  }
};

struct Step {
  std::string what;
  std::function<void(ConsoleFixture&)> act;
  std::vector<std::string> sounds;  // with the sound on
};

// Leaves the fixture's defaults for files and sound as they are; the walk judges effects by the
// list in State().
class SoundWalk : public ConsoleFixture {
 protected:
  // A walk over the home screen, its panels and a game, each step with the
  // effects it must start, in order.
  std::vector<Step> Walk() {
    // Captures the name by value, because the returned function runs long after this call has
    // ended.
    auto press = [](std::string name) { return [name](ConsoleFixture& f) { f.Cmd("press " + name); }; };
    // The order matters: each step starts from the screen the previous one left. The pause needs a
    // running game, for example, and the second pause must wait until the deletion has finished.
    // An empty list means that the step must stay silent, not that it goes unchecked.
    return {
        {"open the settings", press("UIBeginViewSettingsAction"), {"WINDOW_OPEN"}},
        {"close the settings", press("CloseSettingsView"), {"WINDOW_CLOSE"}},
        {"open the store", press("UIBeginViewShopAction"), {"WINDOW_OPEN"}},
        {"close the store", press("UIShopViewCloseAction"), {"WINDOW_CLOSE"}},
        {"open the language panel", press("UIBeginViewShowLanguageView"), {}},
        {"choose English", press("LanguageViewEnClickAction"), {"CLICK"}},
        {"start a Normal game", press("UIBeginViewStartGameAction 0"), {"CLICK"}},
        {"pause", press("UIGamingViewPauseAction"), {"CLICK"}},
        {"close the pause panel", press("UIGamingViewClosePauseView"), {"CLICK"}},
        {"drop a piece",
         [](ConsoleFixture& f) {
           // Fixes the piece as a single 1, since the one on offer may be a double and would then
           // need another drop.
           f.Cmd("set piece single 1");
           f.Cmd("settle");
           f.DropOn(0, 0);
         },
         {"DROP"}},
        {"delete the piece on offer", press("UIGamingViewDeleteAction"), {"CLICK", "COIN_OUT", "DELETE"}},
        {"let the deletion finish", [](ConsoleFixture& f) { f.Cmd("advance 1.2"); }, {}},
        {"pause again", press("UIGamingViewPauseAction"), {"CLICK"}},
        {"go home from the pause panel", press("PauseViewHomeAction"), {"CLICK"}},
    };
  }
};

// Searches depth first, a parent before its children, and returns the first match. A null start
// gives null, so callers need to test only the result.
tessoro::platform::Object* Named(tessoro::platform::Object* o, const std::string& name) {
  if (!o || o->name() == name) return o;
  for (const auto& ch : o->children())
    if (auto* hit = Named(ch.get(), name)) return hit;
  return nullptr;
}

// Looks at the live audio sources rather than at the list of requested effects. Empty slots are
// skipped.
bool AnEffectPlaying() {
  SoundMng* m = SoundMng::Instance();
  if (!m) return false;
  for (auto& r : m->soundSources)
    if (tessoro::platform::AudioSource* a = r.get(); a && a->isPlaying()) return true;
  return false;
}

// False also covers a missing manager or a missing source.
bool MusicPlaying() {
  SoundMng* m = SoundMng::Instance();
  if (!m) return false;
  tessoro::platform::AudioSource* s = m->muiscSource.get();
  return s && s->isPlaying();
}

TEST_F(SoundWalk, WithTheSoundOnEachPressPlaysItsEffectsInOrder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  json s = State();
  ASSERT_EQ(s["music"], 1);
  // This read also empties the list, so the first step is compared with its own effects only.
  EXPECT_EQ(s["sounds"], json::array()) << "start-up plays no effect";
  EXPECT_TRUE(MusicPlaying()) << "the music starts with the sound on";
  for (const Step& step : Walk()) {
    SCOPED_TRACE(step.what);
    // The step runs before its one State() read, so an effect that starts late would show up in
    // the following step and fail there.
    step.act(*this);
    EXPECT_EQ(State()["sounds"], json(step.sounds));
  }
  EXPECT_FALSE(MusicPlaying()) << "a game start stops the music and going home does not restart it";
}

TEST_F(SoundWalk, WithTheSoundOffNoPressPlaysAnything) {
  // Puts the 0 in the stored settings before the launch, so start-up itself is tested with the
  // sound off.
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"music", 0}}}));
  json s = State();
  ASSERT_EQ(s["music"], 0) << "a stored 0 is kept";
  EXPECT_FALSE(MusicPlaying()) << "no music at start-up with the sound off";
  for (const Step& step : Walk()) {
    SCOPED_TRACE(step.what);
    step.act(*this);
    // The step's own list is ignored here: the same press must now give an empty one.
    EXPECT_EQ(State()["sounds"], json::array());
  }
  // A game over pays coins and offers nothing audible either.
  StartGame(0);
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  s = State();
  EXPECT_EQ(s["status"], "END");
  EXPECT_EQ(s["sounds"], json::array());
}

TEST_F(Sound, TheSoundButtonSwitchesOffAndOnSavesAtOnceAndShowsTheState) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Press("UIBeginViewSettingsAction");
  Cmd("frames 2");
  // Throws away the effect of opening the settings, so that later reads see the sound button's
  // effects alone.
  Drain();

  // Label and knob at the ends of the switch: on = label left, knob right.
  auto expectSwitch = [&](bool on) {
    json s = State();
    const json btn = Cmd("locate SoundBtn"), label = Cmd("locate State"), knob = Cmd("locate Knob");
    const double bl = btn["x"].get<double>(), br = bl + btn["w"].get<double>();
    const double ll = label["x"].get<double>(), lr = ll + label["w"].get<double>();
    const double kl = knob["x"].get<double>(), kr = kl + knob["w"].get<double>();
    EXPECT_EQ(s["labels"]["State"], on ? "ON" : "OFF");
    auto* track = Named(Find(""), "SoundBtn");
    auto* image = track ? track->GetComponent<tessoro::platform::Image>() : nullptr;
    ASSERT_TRUE(image);
    const auto& c = image->color;
    if (on) EXPECT_GT(c.g, c.r + 0.1f) << "the track is green when on";
    else EXPECT_NEAR(c.g, c.r, 0.1f) << "the track is grey when off";
    if (on) {
      EXPECT_NEAR(ll, bl, 0.5) << "the label meets the left edge";
      EXPECT_NEAR(kr, br, 0.5) << "the knob meets the right edge";
    } else {
      EXPECT_NEAR(lr, br, 0.5) << "the label meets the right edge";
      EXPECT_NEAR(kl, bl, 0.5) << "the knob meets the left edge";
    }
  };
  expectSwitch(true);
  EXPECT_TRUE(MusicPlaying());

  Press("SettingsViewSoundAction");
  json s = State();
  EXPECT_EQ(s["music"], 0);
  EXPECT_EQ(s["sounds"], json({"CLICK"})) << "the click is asked for while the sound is still on";
  EXPECT_TRUE(AnEffectPlaying()) << "switching off does not stop its own click";
  // The fallback of -1 keeps a missing key from passing as a stored 0.
  EXPECT_EQ(ReadJsonFile(SettingsFile()).value("music", -1), 0) << "the toggle saves at once";
  EXPECT_FALSE(MusicPlaying());
  expectSwitch(false);

  // Closing and opening the panel would each play a window effect with the sound on.
  Press("CloseSettingsView");
  EXPECT_EQ(State()["sounds"], json::array());
  Press("UIBeginViewSettingsAction");
  EXPECT_EQ(State()["sounds"], json::array());

  Press("SettingsViewSoundAction");
  s = State();
  EXPECT_EQ(s["music"], 1);
  EXPECT_EQ(s["sounds"], json::array()) << "no click: it was asked for before the sound came on";
  EXPECT_EQ(ReadJsonFile(SettingsFile()).value("music", -1), 1);
  EXPECT_TRUE(MusicPlaying()) << "switching on starts the music again";
  expectSwitch(true);

  Press("CloseSettingsView");
  // The first effect after switching on again shows that effects are back as well as the music.
  EXPECT_EQ(State()["sounds"], json({"WINDOW_CLOSE"}));

  // Off once more, then a restart: the stored 0 holds.
  Press("UIBeginViewSettingsAction");
  Press("SettingsViewSoundAction");
  Stop();
  // Read after the shutdown, so a stop that wrote another value over the toggle's would be caught.
  EXPECT_EQ(ReadJsonFile(SettingsFile()).value("music", -1), 0);
  // A second launch in the same test, which finds the file the first one left.
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(State()["music"], 0);
  EXPECT_FALSE(MusicPlaying());
  Press("UIBeginViewSettingsAction");
  Cmd("frames 1");
  expectSwitch(false);
}

}  // namespace
}  // namespace tessoro_test
