/*
 * Exercises loading, language choice, text lookup and placeholder substitution against small
 * language files written to a scratch directory. The fixture resets the shared static state and
 * writes a list of three languages with their files; a test may then overwrite a file or set a
 * choice file before it loads. What follows is checked through the current language, the texts
 * returned, the revision number, the choice file and the captured log. The later tests feed in
 * broken files and expect a short error that names the file, with the earlier data still in place.
 */
#include "platform/locale/localization.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service_test_support.h"

namespace tessoro::platform {
namespace {

using testing::LogCapture;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// The order matters: the first entry is the language used when no choice is remembered, and its
// texts stand in for those another language lacks.
constexpr const char* kLanguages = R"J({"languages": [
  {"name": "English", "file": "en.json"},
  {"name": "Chinese(Simplified)", "file": "zh-Hans.json"},
  {"name": "Afrikaans", "file": "af.json"}
]})J";

class LocalizationTest : public ::testing::Test {
 protected:
  // Also called directly by the malformed-file test, once per case, to undo the damage done by the
  // case before. It must therefore stay safe to run repeatedly within one test.
  void SetUp() override {
    Localization::ResetForTests();
    WriteFile(dir / "languages.json", kLanguages);
    // Several tests depend on the gaps and differences in these texts: "Only.English" is absent
    // from the other two files, "Pair" has its placeholders in opposite orders, and Afrikaans has
    // a single key.
    WriteFile(dir / "en.json",
              R"({"QMX.Normal": "Normal", "QMX.AdditionalCoins": "Get {0} more coins!",
                  "Only.English": "only here", "Pair": "{1} / {0}"})");
    WriteFile(dir / "zh-Hans.json",
              R"({"QMX.Normal": "经典模式", "QMX.AdditionalCoins": "额外获得{0}金币！",
                  "Pair": "{0} 与 {1}"})");
    WriteFile(dir / "af.json", R"({"QMX.Normal": "Normaal"})");
  }
  void TearDown() override { Localization::ResetForTests(); }

  // A failed ASSERT returns only from this helper, so the calling test carries on and may report
  // further failures that follow from the failed load.
  void LoadOrFail() {
    std::string error;
    ASSERT_TRUE(Localization::Load(dir.path(), &error)) << error;
  }

  ScratchDir dir;
};

TEST_F(LocalizationTest, SupportedLanguagesKeepTheOrderOfTheList) {
  LoadOrFail();
  EXPECT_EQ(Localization::SupportedLanguages(),
            (std::vector<std::string>{"English", "Chinese(Simplified)", "Afrikaans"}));
  EXPECT_EQ(Localization::CurrentLanguage(), "English");  // first, with no remembered choice
}

TEST_F(LocalizationTest, NothingLoadedMeansNoLanguageAndNoTexts) {
  EXPECT_TRUE(Localization::SupportedLanguages().empty());
  EXPECT_EQ(Localization::CurrentLanguage(), "");
  EXPECT_EQ(Localization::Format("QMX.Normal"), "");
  // With true as the last argument a text that cannot be found comes back as its key; Format gives
  // an empty string instead.
  EXPECT_EQ(Localization::GetText("QMX.Normal", "English", true), "QMX.Normal");
  Localization::SetLanguage("English");
  EXPECT_EQ(Localization::CurrentLanguage(), "");
}

TEST_F(LocalizationTest, SwitchingLanguageChangesTextsBumpsRevisionAndRemembersTheChoice) {
  const auto choice = dir / "language.txt";
  Localization::SetChoiceFile(choice);
  LoadOrFail();
  // Read after loading, so that the difference checked below comes from the language switch alone.
  const uint64_t revision = Localization::Revision();

  Localization::SetLanguage("Chinese(Simplified)");
  EXPECT_EQ(Localization::CurrentLanguage(), "Chinese(Simplified)");
  EXPECT_EQ(Localization::Format("QMX.Normal"), "经典模式");
  EXPECT_EQ(Localization::Revision(), revision + 1);
  EXPECT_EQ(ReadFile(choice), "Chinese(Simplified)\n");
}

TEST_F(LocalizationTest, UnknownOrUnchangedLanguageIsIgnored) {
  const auto choice = dir / "language.txt";
  Localization::SetChoiceFile(choice);
  LoadOrFail();
  const uint64_t revision = Localization::Revision();
  // English is already current, and the rest match no listed name. Names are compared exactly, so
  // a different case or the file name does not select a language.
  for (const std::string name : {"English", "Japanese", "", "english", "en.json"}) {
    SCOPED_TRACE(name);
    Localization::SetLanguage(name);
    EXPECT_EQ(Localization::CurrentLanguage(), "English");
    EXPECT_EQ(Localization::Revision(), revision);
    EXPECT_FALSE(std::filesystem::exists(choice));  // nothing chosen, nothing written
  }
}

TEST_F(LocalizationTest, TheRememberedChoiceIsUsedWhenUsable) {
  const auto choice = dir / "language.txt";
  WriteFile(choice, "Afrikaans\n");
  Localization::SetChoiceFile(choice);
  LoadOrFail();
  EXPECT_EQ(Localization::CurrentLanguage(), "Afrikaans");

  // Set after loading, it applies at once.
  Localization::ResetForTests();
  // The reset also forgot the choice file, so this load starts in English although the file still
  // says Afrikaans.
  LoadOrFail();
  EXPECT_EQ(Localization::CurrentLanguage(), "English");
  Localization::SetChoiceFile(choice);
  EXPECT_EQ(Localization::CurrentLanguage(), "Afrikaans");

  // A choice the data does not have is ignored, with a note in the log.
  Localization::ResetForTests();
  WriteFile(choice, "Klingon");
  Localization::SetChoiceFile(choice);
  // The capture has to begin before the load, because that is when the unusable name is logged.
  LogCapture capture;
  LoadOrFail();
  EXPECT_EQ(Localization::CurrentLanguage(), "English");
  // ASSERT rather than EXPECT, since the next line indexes the first entry.
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].text.find("Klingon"), std::string::npos);
}

TEST_F(LocalizationTest, GetTextLooksUpAnyLanguageAndHandlesMissingKeys) {
  LoadOrFail();
  EXPECT_EQ(Localization::GetText("QMX.Normal", "Chinese(Simplified)", false), "经典模式");
  EXPECT_EQ(Localization::GetText("QMX.AdditionalCoins", "English", false), "Get {0} more coins!");
  // Chinese has no such key, so the English text is returned even though the caller asked for
  // Chinese.
  EXPECT_EQ(Localization::GetText("Only.English", "Chinese(Simplified)", false), "only here");
  EXPECT_EQ(Localization::GetText("No.Such.Key", "Chinese(Simplified)", false), "");
  EXPECT_EQ(Localization::GetText("No.Such.Key", "Chinese(Simplified)", true), "No.Such.Key");
  // An unknown language gets no fallback: English has this key, yet the result is empty, or the
  // key itself when the last argument is true.
  EXPECT_EQ(Localization::GetText("QMX.Normal", "Japanese", false), "");
  EXPECT_EQ(Localization::GetText("QMX.Normal", "Japanese", true), "QMX.Normal");
}

// The one-form is the current language's own: another language's does not
// stand in for it.
TEST_F(LocalizationTest, FormatCountTakesTheOneFormOnlyFromTheCurrentLanguage) {
  // The singular text sits under the same key with ".One" appended. These files must be replaced
  // before LoadOrFail reads them.
  WriteFile(dir / "en.json", R"({"Coins": "{0} coins", "Coins.One": "{0} coin"})");
  WriteFile(dir / "zh-Hans.json", R"({"Coins": "{0}金币"})");
  LoadOrFail();
  EXPECT_EQ(Localization::FormatCount("Coins", 1), "1 coin");
  // The count is compared as a whole number, not by its last digit or its size, so 11 and -1 both
  // take the general form.
  EXPECT_EQ(Localization::FormatCount("Coins", 11), "11 coins");
  EXPECT_EQ(Localization::FormatCount("Coins", -1), "-1 coins");
  Localization::SetLanguage("Chinese(Simplified)");
  EXPECT_EQ(Localization::FormatCount("Coins", 1), "1金币");
}

TEST_F(LocalizationTest, FormatUsesTheCurrentLanguage) {
  LoadOrFail();
  EXPECT_EQ(Localization::Format("QMX.AdditionalCoins", {"57"}), "Get 57 more coins!");
  // Arguments are picked by the number in the braces, not by position: "{1} / {0}" with a and b
  // gives "b / a".
  EXPECT_EQ(Localization::Format("Pair", {"a", "b"}), "b / a");
  EXPECT_EQ(Localization::Format("QMX.AdditionalCoins"), "Get {0} more coins!");
  EXPECT_EQ(Localization::Format("No.Such.Key", {"x"}), "");
  Localization::SetLanguage("Chinese(Simplified)");
  EXPECT_EQ(Localization::Format("QMX.AdditionalCoins", {"57"}), "额外获得57金币！");
  EXPECT_EQ(Localization::Format("Pair", {"a", "b"}), "a 与 b");
  EXPECT_EQ(Localization::Format("Only.English"), "only here");  // the first language stands in
}

TEST_F(LocalizationTest, AnEmptyLanguageFileShowsTheFirstLanguageAndNamesEachMissingKeyOnce) {
  // An empty object is valid, so the load succeeds and each lookup in Chinese falls back to
  // English.
  WriteFile(dir / "zh-Hans.json", "{}");
  LoadOrFail();
  Localization::SetLanguage("Chinese(Simplified)");
  LogCapture capture;
  // Three rounds of three lookups make nine misses but only three log lines, one per key, in the
  // order the keys were first missed.
  for (int frame = 0; frame < 3; ++frame) {  // labels ask again every frame
    EXPECT_EQ(Localization::Format("QMX.AdditionalCoins", {"57"}), "Get 57 more coins!");
    EXPECT_EQ(Localization::GetText("QMX.Normal", "Chinese(Simplified)", false), "Normal");
    EXPECT_EQ(Localization::Format("No.Such.Key"), "");
  }
  const auto lines = capture.Texts();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("\"QMX.AdditionalCoins\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Chinese(Simplified)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"QMX.Normal\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\"No.Such.Key\""), std::string::npos) << lines[2];
  // The first language's own gaps are named as well.
  Localization::SetLanguage("English");
  EXPECT_EQ(Localization::Format("Missing.Everywhere"), "");
  // The capture is still running, so the three earlier lines count too and the new key adds the
  // fourth.
  EXPECT_EQ(capture.Texts().size(), 4u);
}

TEST_F(LocalizationTest, AHugeOrDeepBrokenLanguageFileIsNamedInAShortMessage) {
  // Unterminated text of almost a megabyte, a key as long, and nesting deep
  // enough to overflow the stack wherever the value is walked.
  const std::string big(size_t{900} * 1024, 'x');
  const std::string deep = "{\"QMX.Normal\": " + std::string(400000, '[') + std::string(400000, ']') + "}";
  // The first text fails at the raw line break inside its string. The second is valid JSON whose
  // value is a number, so the error has a 921,600-byte key to name. The third is valid too, but
  // nested 400,000 arrays deep.
  const std::pair<std::string, const char*> cases[] = {
      {"{\"QMX.Normal\": \"" + big + "\n\"}", "not valid JSON"},
      {"{\"" + big + "\": 5}", "not a string"},
      {deep, "deeper than"},
  };
  for (const auto& [content, fault] : cases) {
    SCOPED_TRACE(fault);
    WriteFile(dir / "af.json", content);
    std::string error;
    EXPECT_FALSE(Localization::Load(dir.path(), &error));
    // The printed error is cut to 300 characters so that a failure here does not flood the test
    // output with the huge input.
    EXPECT_NE(error.find("af.json"), std::string::npos) << error.substr(0, 300);
    EXPECT_NE(error.find(fault), std::string::npos) << error.substr(0, 300);
    // Bounds the whole message, so neither the long text nor the long key can be quoted in full.
    EXPECT_LT(error.size(), 400u) << error.substr(0, 300);
  }
}

// Needs no fixture: Substitute works on the pattern and arguments alone, with nothing loaded.
TEST(LocalizationSubstitute, ReplacesIndexedPlaceholdersAndLeavesEverythingElse) {
  struct Case {
    std::string pattern;
    std::vector<std::string> args;
    std::string expected;
  };
  // Only digits directly between braces, naming an argument that exists, are replaced. In "{{0}}"
  // the outer braces stay as plain text, giving "{a}". The twenty-digit index is too large for 64
  // bits and must be left as written, not wrap round to a valid one.
  const std::vector<Case> cases = {
      {"{0} coins", {"57"}, "57 coins"},
      {"{1} then {0}", {"a", "b"}, "b then a"},
      {"{0}{0}", {"x"}, "xx"},
      {"{1}", {"a"}, "{1}"},                     // no such argument
      {"{0} and {1}", {}, "{0} and {1}"},        // no arguments at all
      {"plain", {"extra", "args"}, "plain"},     // extra arguments unused
      {"{", {"a"}, "{"},
      {"}", {"a"}, "}"},
      {"{}", {"a"}, "{}"},
      {"{{0}}", {"a"}, "{a}"},
      {"{0", {"a"}, "{0"},
      {"0}", {"a"}, "0}"},
      {"{x}", {"a"}, "{x}"},
      {"{-1}", {"a"}, "{-1}"},
      {"{ 0}", {"a"}, "{ 0}"},
      {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
      {"{0}", {"{1}"}, "{1}"},                   // arguments are not substituted again
      {"额外获得{0}金币！", {"57"}, "额外获得57金币！"},
      {"", {"a"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Localization::Substitute(c.pattern, c.args), c.expected) << "pattern: " << c.pattern;
  }
}

TEST_F(LocalizationTest, AMalformedFileFailsTheLoadAndKeepsWhatWasLoaded) {
  struct Case {
    const char* what;
    const char* file;     // file to overwrite
    const char* content;  // nullptr: delete it
    const char* fault;    // part of the error text
  };
  // Each fault is a fragment to be found in the error, not the full message. Entries of the
  // language list are numbered from one, so a bad first entry is reported as "#1".
  const std::vector<Case> cases = {
      {"list not JSON", "languages.json", "{\"languages\": [", "not valid JSON"},
      {"list missing", "languages.json", nullptr, "not found"},
      {"list is an array", "languages.json", "[]", "\"languages\""},
      {"no languages key", "languages.json", R"({"langs": []})", "\"languages\""},
      {"empty list", "languages.json", R"({"languages": []})", "empty"},
      {"entry without file", "languages.json", R"({"languages": [{"name": "English"}]})",
       "#1"},
      {"entry not an object", "languages.json", R"({"languages": ["English"]})", "#1"},
      {"duplicate name", "languages.json",
       R"({"languages": [{"name": "English", "file": "en.json"},
                         {"name": "English", "file": "af.json"}]})",
       "twice"},
      {"absolute file", "languages.json",
       R"({"languages": [{"name": "English", "file": "/etc/passwd"}]})", "absolute"},
      {"language file missing", "af.json", nullptr, "not found"},
      {"language file not JSON", "zh-Hans.json", R"({"QMX.Normal": "经典)", "not valid JSON"},
      {"language file is an array", "af.json", R"(["Normaal"])", "array"},
      {"text not a string", "af.json", R"({"QMX.Normal": 5})", "\"QMX.Normal\""},
      {"text is null", "af.json", R"({"QMX.Normal": null})", "\"QMX.Normal\""},
  };
  const auto choice = dir / "language.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores all the files and clears the loaded state, which includes the choice file setting,
    // so SetChoiceFile has to come after it.
    SetUp();
    Localization::SetChoiceFile(choice);
    LoadOrFail();
    // From the second case on, the choice file left by the first already selects Chinese during
    // the load, and this call changes nothing. The revision is read afterwards, so it is right
    // either way.
    Localization::SetLanguage("Chinese(Simplified)");
    const uint64_t revision = Localization::Revision();

    if (c.content == nullptr) {
      std::filesystem::remove(dir / c.file);
    } else {
      WriteFile(dir / c.file, c.content);
    }
    std::string error;
    EXPECT_FALSE(Localization::Load(dir.path(), &error));
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;

    // A failed load must leave everything as it was: the three languages, the current one, its
    // texts and the revision.
    EXPECT_EQ(Localization::SupportedLanguages().size(), 3u);
    EXPECT_EQ(Localization::CurrentLanguage(), "Chinese(Simplified)");
    EXPECT_EQ(Localization::Format("QMX.Normal"), "经典模式");
    EXPECT_EQ(Localization::Revision(), revision);
    EXPECT_FALSE(Localization::Load(dir.path(), nullptr));  // the error text is optional
  }
}

}  // namespace
}  // namespace tessoro::platform
