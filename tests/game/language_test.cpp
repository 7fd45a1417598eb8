// The language: chosen from the system language at every start-up, switched
// on the language panel, and seen in the labels, the mode caption and the
// saved pictures of the home screen.
#include <fstream>
#include <optional>
#include <string>

#include "app/app_setup.h"
#include "app/sdl_session.h"
#include "console_fixture.h"
#include "platform/ui/text.h"

namespace tessoro_test {
namespace {

using Language = ConsoleFixture;

constexpr const char* kEnglish = "English";
constexpr const char* kChinese = "Chinese(Simplified)";

// A host that names no language, so an empty tag leaves nothing to go by.
struct NeutralLocale {
  tessoro::platform::testing::EnvOverride env{
      {"LC_ALL", "C"}, {"LC_MESSAGES", std::nullopt}, {"LANG", "C"}, {"LANGUAGE", std::nullopt}};
};

// A launch on a device set to the language tag `system`.
Launch On(const char* system) {
  Launch l;
  l.systemLanguage = system;
  return l;
}

TEST_F(Language, TheSystemLanguagePicksTheLanguageAtStartUp) {
  const NeutralLocale neutral;
  struct Case {
    const char* system;
    const char* language;
  };
  const Case cases[] = {{"", kEnglish},    {"zh-TW", kChinese}, {"zh-CN", kChinese},       {"zh-Hans", kChinese},
                        {"zh", kChinese},  {"ja", kEnglish},    {"en-US", kEnglish},       {"zh_HK.UTF-8", kChinese},
                        {"fr-FR", kEnglish}, {"zh-Hans-CN", kChinese}, {"zho", kChinese},
                        {"chi", kChinese},   {"cmn", kChinese},  {"cmn-Hans-CN", kChinese}, {"zh_SG", kChinese},
                        {"yue-Hant-HK", kChinese}, {"zh-Hant", kChinese}, {"und-Hans", kChinese},
                        {"zu", kEnglish},    {"ch", kEnglish},  {"en-Hant", kEnglish}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("system language \"") + c.system + "\"");
    Launch l;
    l.systemLanguage = c.system;
    ASSERT_NO_FATAL_FAILURE(Start(l));
    const json s = State();
    EXPECT_EQ(s["language"], std::string(c.language));
    EXPECT_EQ(s["labels"]["NormalBtn/Label"], std::string(std::string(c.language) == kChinese ? "经典模式" : "Normal"));
    Stop();
  }
}

// A launch that names no system language goes by the host's, which here names
// none: English, whatever an earlier launch in the same process was told.
TEST_F(Language, AnEmptySystemLanguageDoesNotInheritAnEarlierLaunch) {
  const NeutralLocale neutral;
  Launch chinese;
  chinese.systemLanguage = "zh-CN";
  ASSERT_NO_FATAL_FAILURE(Start(chinese));
  ASSERT_EQ(State()["language"], std::string(kChinese));
  Stop();

  Launch none;
  none.systemLanguage = "";
  ASSERT_NO_FATAL_FAILURE(Start(none));
  EXPECT_EQ(State()["language"], std::string(kEnglish));
}

TEST_F(Language, ThePanelSwitchesTheTextsAndAlwaysCloses) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(State()["language"], std::string(kEnglish));

  struct Case {
    const char* button;
    const char* language;
    const char* normalLabel;
  };
  // Each choice twice: choosing the current language changes nothing but
  // still closes the panel.
  const Case cases[] = {{"LanguageViewChClickAction", kChinese, "经典模式"},
                        {"LanguageViewChClickAction", kChinese, "经典模式"},
                        {"LanguageViewEnClickAction", kEnglish, "Normal"},
                        {"LanguageViewEnClickAction", kEnglish, "Normal"},
                        {"LanguageViewChClickAction", kChinese, "经典模式"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " -> " + c.language);
    Press("UIBeginViewShowLanguageView");
    json s = State();
    EXPECT_TRUE(Has(s["screens"], "languageView")) << s["screens"];
    EXPECT_EQ(s["sounds"], json::array());
    Press(c.button);
    Cmd("frames 1");
    s = State();
    EXPECT_EQ(s["language"], std::string(c.language));
    EXPECT_FALSE(Has(s["screens"], "languageView")) << "the panel closes: " << s["screens"];
    EXPECT_EQ(s["sounds"], json({"CLICK"}));
    EXPECT_EQ(s["labels"]["NormalBtn/Label"], std::string(c.normalLabel));
  }

  // The game's own texts follow at the next game start.
  StartGame(2);
  EXPECT_EQ(State()["labels"]["ModeText"], "剩余时间: 120s");
  Press("UIGamingViewPauseAction");
  Press("PauseViewHomeAction");
  Press("UIBeginViewSettingsAction");
  Cmd("frames 1");
  EXPECT_EQ(State()["labels"]["State"], "开");
}

TEST_F(Language, ARestartOnAnEnglishSystemIsInEnglishAgain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Press("UIBeginViewShowLanguageView");
  Press("LanguageViewChClickAction");
  ASSERT_EQ(State()["language"], std::string(kChinese));
  Stop();

  ASSERT_NO_FATAL_FAILURE(Start());
  const json s = State();
  EXPECT_EQ(s["language"], std::string(kEnglish)) << "start-up follows the system, not the last choice";
  EXPECT_EQ(s["labels"]["NormalBtn/Label"], "Normal");
  StartGame(0);
  EXPECT_EQ(State()["labels"]["ModeText"], "Normal");
}

// The loading screen is the first thing seen: it is in the device's language
// from its first frame, not in the one chosen on the last launch.
TEST_F(Language, TheLoadingScreenIsInTheDevicesLanguageFromItsFirstFrame) {
  const struct {
    const char* system;
    const char* chosenBefore;
    const char* text;
  } cases[] = {{"en-US", "LanguageViewChClickAction", "Loading..."}, {"zh-CN", "LanguageViewEnClickAction", "加载中…"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    ASSERT_NO_FATAL_FAILURE(Start(On(c.system)));
    Press("UIBeginViewShowLanguageView");
    Press(c.chosenBefore);
    Stop();

    const SdlSession sdl;
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    Options o;
    o.dataDir = DataDir();
    o.seedGiven = true;
    o.systemLanguage = c.system;
    std::string error;
    auto engine = MakeEngine(o, &error);
    ASSERT_TRUE(engine) << error;
    ASSERT_TRUE(engine->LoadScene(0, &error)) << error;
    engine->Frame(1.0 / 60);
    tessoro::platform::Object* label = engine->scene().Find("Canvas/LoadingText");
    ASSERT_TRUE(label);
    auto* text = label->GetComponent<tessoro::platform::Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), c.text);
  }
}

bool IsPng(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char head[8] = {};
  if (!in.read(head, 8)) return false;
  return std::string(head, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
}

TEST_F(Language, TheHomeScreenCanBeSavedAsAPictureInBothLanguages) {
  const struct {
    const char* system;
    const char* file;
  } cases[] = {{"en-US", "home-en.png"}, {"zh-CN", "home-zh.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Launch l = On(c.system);
    l.pixels = true;
    ASSERT_NO_FATAL_FAILURE(Start(l));
    Cmd("frames 2");
    const fs::path file = Data(c.file);
    Cmd("screenshot " + file.string());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_GT(fs::file_size(file), 1000u);
    EXPECT_TRUE(IsPng(file));
    Stop();
  }
  // A path that cannot be written is refused with a message, not a crash.
  ASSERT_NO_FATAL_FAILURE(Start({.pixels = true}));
  const json r = Raw("screenshot " + (Data("no-such-folder") / "x.png").string());
  EXPECT_FALSE(r.value("ok", true));
  EXPECT_NE(r.value("error", std::string()).find("no-such-folder"), std::string::npos) << r.dump();
}

}  // namespace
}  // namespace tessoro_test
