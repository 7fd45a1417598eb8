// Checks the shipped locale data: both languages complete and consistent,
// the fixed keys present, and the key list in the README in step.

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/locale/localization.h"

namespace tessoro::platform {
namespace {

// TESSORO_ASSET_DIR must be defined by the build as a string. The tests here read the asset tree
// directly, so an edit to a language file or the README can fail them without any code change.
const std::filesystem::path kLocaleDir = std::filesystem::path(TESSORO_ASSET_DIR) / "locale";

// A file that cannot be opened gives an empty string, not an error. The caller then fails instead:
// Texts on the parse, the README test on the comparison of key sets.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Throws when the file is not valid JSON or a value is not a string, and gtest reports that as a
// failure of the calling test.
std::map<std::string, std::string> Texts(const char* name) {
  const auto json = nlohmann::json::parse(Slurp(kLocaleDir / name));
  std::map<std::string, std::string> texts;
  for (const auto& [key, value] : json.items()) texts[key] = value.get<std::string>();
  return texts;
}

// Returns a set, so order and repetition do not count: "{1} / {0}" and "{0} 与 {1}" give the same
// result, as do "{0}" and "{0}{0}".
std::set<std::string> Placeholders(const std::string& text) {
  static const std::regex placeholder(R"(\{\d+\})");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
       it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

TEST(LocaleData, LoadsWithEnglishFirstAndChineseSecond) {
  // Localization is used through static calls and keeps its state between tests, so each test that
  // loads it resets it both before and after.
  Localization::ResetForTests();
  std::string error;
  ASSERT_TRUE(Localization::Load(kLocaleDir, &error)) << error;
  EXPECT_EQ(Localization::SupportedLanguages(),
            (std::vector<std::string>{"English", "Chinese(Simplified)"}));
  Localization::SetLanguage("Chinese(Simplified)");
  // This check alone would also pass on an empty text, so the next one confirms that the argument
  // really appears in the result.
  EXPECT_EQ(Localization::Format("QMX.AdditionalCoins", {"57"}).find("{0}"), std::string::npos);
  EXPECT_NE(Localization::Format("QMX.AdditionalCoins", {"57"}).find("57"), std::string::npos);
  Localization::ResetForTests();
}

// Counts read right in each language: English has a singular, Chinese none.
TEST(LocaleData, CountedTextsFollowEachLanguagesPluralRule) {
  Localization::ResetForTests();
  std::string error;
  ASSERT_TRUE(Localization::Load(kLocaleDir, &error)) << error;
  Localization::SetLanguage("English");
  EXPECT_EQ(Localization::FormatCount("QMX.AdditionalCoins", 1), "Watch a short video to get 1 extra coin!");
  EXPECT_EQ(Localization::FormatCount("QMX.AdditionalCoins", 2), "Watch a short video to get 2 extra coins!");
  // Zero takes the plural form in English; the singular is for a count of exactly 1.
  EXPECT_EQ(Localization::FormatCount("QMX.AdditionalCoins", 0), "Watch a short video to get 0 extra coins!");
  Localization::SetLanguage("Chinese(Simplified)");
  EXPECT_EQ(Localization::FormatCount("QMX.AdditionalCoins", 1), "观看一段短视频，额外获得1金币！");
  EXPECT_EQ(Localization::FormatCount("QMX.AdditionalCoins", 21), "观看一段短视频，额外获得21金币！");
  Localization::ResetForTests();
}

// The font centres U+2026 on the line as Chinese sets it; English texts
// write their ellipsis as three full stops so it sits on the baseline.
TEST(LocaleData, EnglishTextsUseNoCentredEllipsis) {
  for (const auto& [key, text] : Texts("en.json")) EXPECT_EQ(text.find("\u2026"), std::string::npos) << key;
}

TEST(LocaleData, BothLanguagesHaveTheSameKeysAndPlaceholders) {
  const auto en = Texts("en.json");
  const auto zh = Texts("zh-Hans.json");
  for (const auto& [key, text] : en) {
    const auto other = zh.find(key);
    if (other == zh.end()) {
      ADD_FAILURE() << key << " is missing from zh-Hans.json";
      continue;
    }
    // Sets are compared, so a translation may move its placeholders around but may not drop or add
    // one.
    EXPECT_EQ(Placeholders(text), Placeholders(other->second)) << key;
  }
  // The first pass walks the English keys and cannot see a key that exists only in Chinese, hence
  // this second pass the other way.
  for (const auto& [key, text] : zh) {
    EXPECT_TRUE(en.count(key)) << key << " is missing from en.json";
  }
  for (const auto* texts : {&en, &zh}) {
    for (const auto& [key, text] : *texts) {
      EXPECT_FALSE(text.empty()) << key;
      // EXPECT_FALSE does not end the test, and front() or back() on an empty string is undefined.
      if (text.empty()) continue;
      EXPECT_NE(text.front(), ' ') << key;
      EXPECT_NE(text.back(), ' ') << key;
    }
  }
}

TEST(LocaleData, HoldsTheKeysTheGameLooksUp) {
  const auto en = Texts("en.json");
  const auto zh = Texts("zh-Hans.json");
  for (const char* key :
       {"QMX.Normal", "QMX.Invisible", "QMX.Time", "QMX.AdditionalCoins", "QMX.Unable",
        "QMX.Store.Purchased", "QMX.Settings.SoundOn", "QMX.Settings.SoundOff", "UI.Loading",
        "UI.Home.Normal", "UI.Home.Invisible", "UI.Home.Time", "UI.Home.Best",
        "UI.Store.FreeCoins"}) {
    // Looking in English is enough, since the test above holds both files to the same keys.
    EXPECT_TRUE(en.count(key)) << key;
  }
  for (const auto* texts : {&en, &zh}) {
    // at() throws on a missing key, which fails the test here.
    EXPECT_EQ(Placeholders(texts->at("QMX.AdditionalCoins")), std::set<std::string>{"{0}"});
    // The language buttons read the same in either language.
    EXPECT_EQ(texts->at("UI.Language.English"), "English");
    EXPECT_EQ(texts->at("UI.Language.Chinese"), "简体中文");
  }
}

TEST(LocaleData, ReadmeListsEveryKeyOnce) {
  const std::string readme = Slurp(kLocaleDir / "README.md");
  // With multiline, ^ matches at the start of each line, so a row counts only if it opens with a
  // key in backticks: "| `UI.Loading` |" yields UI.Loading. A header row without backticks is
  // skipped.
  static const std::regex row(R"(^\| `([^`]+)` \|)", std::regex::multiline);
  std::vector<std::string> listed;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row);
       it != std::sregex_iterator(); ++it) {
    listed.push_back((*it)[1].str());
  }
  // The vector keeps repeats and the set drops them, so a difference in size reveals a key listed
  // twice.
  std::set<std::string> unique(listed.begin(), listed.end());
  EXPECT_EQ(unique.size(), listed.size()) << "a key is listed twice";
  std::set<std::string> keys;
  for (const auto& [key, text] : Texts("en.json")) keys.insert(key);
  // Equality works both ways: it catches a key the README lacks and a row whose key no longer
  // exists.
  EXPECT_EQ(unique, keys);
}

}  // namespace
}  // namespace tessoro::platform
