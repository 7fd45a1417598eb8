/*
 * Opens a settings store on a file, changes integers by key, saves, and checks what it returns,
 * logs and leaves behind. The on-disk cases share one disk object and stay apart through their own
 * scratch directories. A second store opened on the same path shows what really reached the file,
 * since it shares no memory with the first. Loading happens in the constructor, so a case that
 * checks load messages starts its log capture before the store, and one that checks save messages
 * starts it just before the failing save.
 */
#include "platform/store/settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/store/null_files.h"
#include "platform/store/posix_files.h"
#include "service_test_support.h"

namespace tessoro::platform {
namespace {

using testing::LogCapture;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// The disk, as the engine gives it to the store.
PosixFiles disk;

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// trailing dash keeps settings.json and settings.json.tmp out of the result, which stays in the
// sorted order of List.
std::vector<std::string> CorruptCopies(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& name : dir.List()) {
    if (name.rfind("settings.json.corrupt-", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(SettingsStore, ValuesSurviveASaveAndReopen) {
  ScratchDir dir;
  const auto file = dir / "settings.json";
  {
    // The inner scope destroys this store before the file is opened again, so the values read
    // below can come only from the file.
    SettingsStore store(file, disk);
    store.SetInt("music", 1);
    store.SetInt("coins", 1000);
    store.SetInt("coins", 37);  // replaced, not added
    store.SetInt("low", std::numeric_limits<int32_t>::min());
    store.SetInt("high", std::numeric_limits<int32_t>::max());
    store.SetInt("negative", -250);
    EXPECT_TRUE(store.Dirty());
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.Dirty());
  }
  SettingsStore again(file, disk);
  EXPECT_EQ(again.File(), file);
  EXPECT_EQ(again.GetInt("music"), 1);
  EXPECT_EQ(again.GetInt("coins"), 37);
  EXPECT_EQ(again.GetInt("low"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(again.GetInt("high"), std::numeric_limits<int32_t>::max());
  // The fallback differs from the stored value, so getting -250 shows that a stored number wins
  // over it.
  EXPECT_EQ(again.GetInt("negative", 5), -250);
  EXPECT_TRUE(again.HasKey("negative"));
  EXPECT_FALSE(again.HasKey("time_hiscore"));
  // A key that was never set yields 0, or the caller's fallback when one is given.
  EXPECT_EQ(again.GetInt("time_hiscore"), 0);
  EXPECT_EQ(again.GetInt("time_hiscore", 7), 7);
  // Values taken in while loading do not count as pending changes.
  EXPECT_FALSE(again.Dirty());
}

TEST(SettingsStore, MissingFileIsAnEmptyStoreWithoutComplaint) {
  ScratchDir dir;
  LogCapture capture;
  // The capture is already in place here, so a message logged during construction would be caught.
  SettingsStore store(dir / "settings.json", disk);
  EXPECT_FALSE(store.HasKey("coins"));
  EXPECT_EQ(store.GetInt("coins"), 0);
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_TRUE(dir.List().empty());  // nothing written by merely opening
}

TEST(SettingsStore, OnlyChangesMakeItDirtyAndCommitSavesThem) {
  ScratchDir dir;
  const auto file = dir / "settings.json";
  SettingsStore store(file, disk);
  // With nothing pending a commit reports success without writing, so the file must still be
  // absent afterwards.
  EXPECT_TRUE(store.CommitIfDirty());
  EXPECT_FALSE(std::filesystem::exists(file));

  store.SetInt("coins", 5);
  ASSERT_TRUE(store.Save());
  store.SetInt("coins", 5);  // same value: nothing pending
  EXPECT_FALSE(store.Dirty());

  store.SetInt("coins", 6);
  EXPECT_TRUE(store.Dirty());
  EXPECT_TRUE(store.CommitIfDirty());
  EXPECT_FALSE(store.Dirty());
  // The temporary store reads the file afresh, which shows that the commit wrote 6 and did not
  // merely clear the dirty flag.
  EXPECT_EQ(SettingsStore(file, disk).GetInt("coins"), 6);
}

TEST(SettingsStore, SaveLeavesOnlyTheFileBehind) {
  ScratchDir dir;
  SettingsStore store(dir / "settings.json", disk);
  store.SetInt("coins", 1000);
  ASSERT_TRUE(store.Save());
  store.SetInt("coins", 900);
  ASSERT_TRUE(store.Save());
  // Two saves in a row must leave no temporary sibling next to the file.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"settings.json"});
  // Comparing parsed values leaves the file's spacing free while still requiring that 900 replaced
  // 1000 and that no other key appears.
  EXPECT_EQ(nlohmann::json::parse(ReadFile(dir / "settings.json")),
            nlohmann::json({{"coins", 900}}));
}

TEST(SettingsStore, FailedSaveKeepsTheOldFileAndReportsIt) {
  ScratchDir dir;
  const auto file = dir / "settings.json";
  SettingsStore store(file, disk);
  store.SetInt("coins", 1000);
  ASSERT_TRUE(store.Save());
  const std::string before = ReadFile(file);

  // A directory where the temporary file goes: it cannot be created, even by root.
  std::filesystem::create_directory(dir / "settings.json.tmp");
  // The value has to differ from the saved 1000, because setting an equal one leaves the store
  // clean.
  store.SetInt("coins", 1);
  LogCapture capture;
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(store.Dirty());  // still pending, a later save may succeed
  EXPECT_EQ(ReadFile(file), before);
  const auto lines = capture.Lines();
  // One failed save gives exactly one error line, which names the settings file and carries the
  // system's reason.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::Error);
  EXPECT_NE(lines[0].text.find(file.string()), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("Is a directory"), std::string::npos) << lines[0].text;

  // Once the obstacle is gone, the same store saves the pending 1 without being told the value
  // again.
  std::filesystem::remove(dir / "settings.json.tmp");
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(file, disk).GetInt("coins"), 1);
}

TEST(SettingsStore, FailedRenameRemovesTheTemporaryFile) {
  ScratchDir dir;
  const auto file = dir / "settings.json";
  // The store is opened while the path is still free. Were the directory there already, loading
  // would move it aside, as the unreadable file case below shows, and the rename would have
  // nothing to fail on.
  SettingsStore store(file, disk);
  // A non-empty directory where the file should go: the rename must fail.
  std::filesystem::create_directories(file / "inside");
  store.SetInt("coins", 3);
  LogCapture capture;
  EXPECT_FALSE(store.Save());
  // The blocking directory is the only entry left, so the temporary file was cleaned up after the
  // rename failed.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"settings.json"});
  EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].text.find(file.string()), std::string::npos);
}

TEST(SettingsStore, SaveIntoAPathWhoseParentIsAFileFails) {
  ScratchDir dir;
  WriteFile(dir / "plain", "x");
  const auto file = dir / "plain" / "settings.json";
  LogCapture capture;
  SettingsStore store(file, disk);  // no file there: an empty store, silently
  EXPECT_TRUE(capture.Lines().empty());
  store.SetInt("coins", 3);
  EXPECT_FALSE(store.Save());
  // The failure is reported at the save, not at the open, which treated the impossible path like a
  // missing file.
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].text.find(file.string()), std::string::npos);
  EXPECT_NE(capture.Lines()[0].text.find("Not a directory"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "plain"), "x");
}

TEST(SettingsStore, FailedSaveInAReadOnlyDirectoryKeepsTheOldFile) {
  // Permission bits do not stop root, so the save would succeed and the expectations below would
  // fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root can write into read-only directories";
  ScratchDir dir;
  const auto sub = dir / "data";
  std::filesystem::create_directory(sub);
  const auto file = sub / "settings.json";
  SettingsStore store(file, disk);
  store.SetInt("coins", 1000);
  ASSERT_TRUE(store.Save());
  const std::string before = ReadFile(file);
  ::chmod(sub.c_str(), 0555);
  store.SetInt("coins", 1);
  LogCapture capture;
  EXPECT_FALSE(store.Save());
  ::chmod(sub.c_str(), 0755);
  // The directory is writable again before any check that can end the test early. The scratch
  // directory's cleanup adds permissions only to its top level, so a read-only subdirectory would
  // keep its file and stay behind.
  EXPECT_EQ(ReadFile(file), before);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].text.find("Permission denied"), std::string::npos);
}

TEST(SettingsStore, CorruptFileIsMovedAsideUntouchedAndTheStoreStartsEmpty) {
  struct Case {
    const char* what;
    std::string content;
    const char* fault;  // part of the log line
  };
  // Three kinds of fault: text that does not parse, valid JSON whose top level is not an object,
  // and objects beyond a limit on depth or size. The too large case is 12 bytes of valid JSON
  // followed by 1048576 spaces, so only its size is wrong. An empty file counts as corrupt, unlike
  // a missing one.
  const std::vector<Case> cases = {
      {"truncated JSON", R"({"coins": 5)", "not valid JSON"},
      {"garbage", "not json at all", "not valid JSON"},
      {"empty file", "", "not valid JSON"},
      {"invalid UTF-8", "{\"name\": \"\xff\xfe\"}", "not valid JSON"},
      {"array", "[1, 2, 3]", "array"},
      {"string", R"("coins")", "string"},
      {"number", "1000", "number"},
      // Deep enough to overflow the stack wherever the value is walked.
      {"deeply nested", "{\"coins\": 5, \"x\": " + std::string(400000, '[') + std::string(400000, ']') + "}",
       "deeper than"},
      {"too large", "{\"coins\": 5}" + std::string(size_t{1} << 20, ' '), "larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto file = dir / "settings.json";
    WriteFile(file, c.content);

    LogCapture capture;
    SettingsStore store(file, disk);
    // Several cases contain a readable "coins": 5, so this also shows that nothing is salvaged
    // from a rejected file.
    EXPECT_FALSE(store.HasKey("coins"));
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Error);
    EXPECT_NE(lines[0].text.find(file.string()), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(c.fault), std::string::npos) << lines[0].text;

    EXPECT_FALSE(std::filesystem::exists(file));
    const auto copies = CorruptCopies(dir);
    ASSERT_EQ(copies.size(), 1u);
    // The single log line must also name the copy, so that whoever reads it can find the old
    // content.
    EXPECT_NE(lines[0].text.find(copies[0]), std::string::npos) << lines[0].text;
    EXPECT_EQ(ReadFile(dir / copies[0]), c.content);

    // The next save writes a fresh file and leaves the copy alone.
    store.SetInt("coins", 1000);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(SettingsStore(file, disk).GetInt("coins"), 1000);
    EXPECT_EQ(ReadFile(dir / copies[0]), c.content);
  }
}

TEST(SettingsStore, UnreadableFileIsMovedAsideToo) {
  ScratchDir dir;
  const auto file = dir / "settings.json";
  std::filesystem::create_directories(file / "keep");  // a directory cannot be read as a file
  LogCapture capture;
  // Loading fails because the path is a directory. The whole directory is then moved aside, so
  // "keep" must turn up under the new name.
  SettingsStore store(file, disk);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].text.find("directory"), std::string::npos);
  const auto copies = CorruptCopies(dir);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / copies[0] / "keep"));
}

// Formats local time as the store does in its copy names; the test below depends on the two
// agreeing. tm_year counts from 1900 and tm_mon from 0, so year 124, month 0, day 5 at 09:07:03
// gives 20240105-090703.
std::string Stamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

TEST(SettingsStore, CorruptCopyNeverOverwritesAnEarlierOne) {
  ScratchDir dir;
  const auto file = dir / "settings.json";
  // Earlier copies under every name this second (and the next few) could get.
  const std::time_t now = std::time(nullptr);
  // Names for now, now + 1 and now + 2 are all taken, so the clock may tick before the store opens
  // and its first choice of name still collides.
  std::vector<std::string> earlier;
  for (int s = 0; s < 3; ++s) {
    earlier.push_back("settings.json.corrupt-" + Stamp(now + s));
    WriteFile(dir / earlier.back(), "earlier " + std::to_string(s));
  }
  WriteFile(file, "{broken");
  LogCapture capture;
  SettingsStore store(file, disk);

  for (int s = 0; s < 3; ++s) EXPECT_EQ(ReadFile(dir / earlier[size_t(s)]), "earlier " + std::to_string(s));
  const auto copies = CorruptCopies(dir);
  // The three planted copies plus the one just made.
  ASSERT_EQ(copies.size(), 4u);
  std::string added;
  for (const auto& c : copies) {
    if (std::find(earlier.begin(), earlier.end(), c) == earlier.end()) added = c;
  }
  // Must stop the test when no new copy was found, since the substr below needs at least two
  // characters.
  ASSERT_FALSE(added.empty());
  // A taken name gets a counter appended, starting at 1.
  EXPECT_EQ(added.substr(added.size() - 2), "-1");
  EXPECT_EQ(ReadFile(dir / added), "{broken");
}

TEST(SettingsStore, ABadValueIsIgnoredAloneAndKeptInTheFile) {
  struct Case {
    const char* what;
    const char* json;
  };
  // Each text is pasted unquoted into the file as the value of "bad". 2.0 is rejected because JSON
  // parsing makes it a float, and 2147483648 and -2147483649 lie just one step outside the int32
  // range.
  const std::vector<Case> cases = {
      {"string", R"("12")"},          {"float", "1.5"},
      {"integral float", "2.0"},      {"above int32", "2147483648"},
      {"below int32", "-2147483649"}, {"far above", "18446744073709551616"},
      {"null", "null"},               {"object", R"({"x": 1})"},
      {"array", "[1]"},               {"bool", "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto file = dir / "settings.json";
    // Doubled braces come out of fmt as single ones, and the lone pair takes the case's value.
    // "max" and "min" sit exactly on the int32 limits and must load without complaint.
    const std::string text = fmt::format(
        R"({{"coins": 37, "bad": {}, "music": 0, "max": 2147483647, "min": -2147483648}})", c.json);
    WriteFile(file, text);

    LogCapture capture;
    SettingsStore store(file, disk);
    EXPECT_EQ(store.GetInt("coins"), 37);
    // The fallback of 1 shows that a stored 0 is returned as a value and not taken for a missing
    // key.
    EXPECT_EQ(store.GetInt("music", 1), 0);
    EXPECT_EQ(store.GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store.GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_FALSE(store.HasKey("bad"));
    EXPECT_EQ(store.GetInt("bad", 9), 9);

    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("\"bad\""), std::string::npos) << lines[0].text;
    // The value is compared as the JSON library prints it, so {"x": 1} is looked for as {"x":1}.
    EXPECT_NE(lines[0].text.find(nlohmann::json::parse(c.json).dump()), std::string::npos)
        << lines[0].text;
    EXPECT_NE(lines[0].text.find(file.string()), std::string::npos) << lines[0].text;
    // One bad value does not make the file corrupt, so it stays under its own name.
    EXPECT_TRUE(CorruptCopies(dir).empty());

    // Saving without touching the key writes its value back as it was.
    store.SetInt("coins", 38);
    ASSERT_TRUE(store.Save());
    const auto saved = nlohmann::json::parse(ReadFile(file));
    EXPECT_EQ(saved.at("bad"), nlohmann::json::parse(c.json));
    EXPECT_EQ(saved.at("coins"), 38);

    // Setting it replaces the bad value for good.
    store.SetInt("bad", 4);
    ASSERT_TRUE(store.Save());
    // Drops the complaint from the first opening, so the final check sees only what the second one
    // logs.
    capture.Clear();
    SettingsStore again(file, disk);
    EXPECT_EQ(again.GetInt("bad"), 4);
    EXPECT_TRUE(capture.Lines().empty());
  }
}

}  // namespace
}  // namespace tessoro::platform

namespace tessoro::platform {
namespace {

// The store keeps to its promises on any files backend: here one in memory,
// with no disk under it.
TEST(SettingsStoreInMemory, SavesReopensKeepsACorruptFileAndLosesNothingOnAFailedWrite) {
  NullFiles files;
  const std::filesystem::path file = "/data/settings.json";
  {
    SettingsStore store(file, files);
    store.SetInt("coins", 1250);
    ASSERT_TRUE(store.Save());
  }
  EXPECT_EQ(SettingsStore(file, files).GetInt("coins"), 1250);

  files.failWrites = true;
  {
    // Only writes fail here, so the store still loads 1250 and setting 7 is a real change.
    SettingsStore store(file, files);
    store.SetInt("coins", 7);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.Dirty()) << "the failed save dropped what was pending";
  }
  EXPECT_EQ(SettingsStore(file, files).GetInt("coins"), 1250) << "the failed save changed the file";

  files.failWrites = false;
  // Replaces the content behind the store's back with JSON cut off before its value.
  files.files[file] = "{\"coins\": ";
  SettingsStore fresh(file, files);
  EXPECT_FALSE(fresh.HasKey("coins"));
  ASSERT_EQ(files.files.count(file), 0u) << "the corrupt file was left under its name";
  // This backend names the copy without a time stamp, so the exact listing can be checked.
  EXPECT_EQ(files.List("/data"), (std::vector<std::string>{"settings.json.corrupt"}));
  EXPECT_EQ(files.files["/data/settings.json.corrupt"], "{\"coins\": ") << "the corrupt file's content was lost";
}

}  // namespace
}  // namespace tessoro::platform
