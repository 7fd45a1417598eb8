// The analytics stand-in: each event is one JSON line tagged with the game
// key and the run's session; without a key nothing is kept.
#include "platform/services/analytics.h"
#include "platform/store/null_files.h"
#include "platform/store/posix_files.h"

#include "service_test_support.h"

namespace tessoro::platform {
namespace {

using testing::LogCapture;
using testing::ReadJsonLines;
using testing::ScratchDir;

// Shared by the tests here that write real files; each of them works in its own scratch directory.
PosixFiles disk;

TEST(FileAnalytics, EachRunAppendsItsEventsUnderOneSession) {
  ScratchDir dir;
  const auto file = dir / "analytics.jsonl";
  // The object is destroyed at the end of each round, so the second round is a new run appending
  // to the file the first one left.
  for (int run = 0; run < 2; ++run) {
    FileAnalytics a(disk, file, "0123456789abcdef0123456789abcdef");
    a.Initialize();
    a.DesignEvent("run" + std::to_string(run));
    a.BusinessEvent("EUR", 99, "Consumable", "pack", "1800coins");
  }
  const auto lines = ReadJsonLines(file);
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& l : lines) EXPECT_EQ(l.value("game", ""), "0123456789abcdef0123456789abcdef") << l.dump();
  EXPECT_EQ(lines[0]["session"], lines[1]["session"]);
  EXPECT_NE(lines[1]["session"], lines[2]["session"]) << "a new run is a new session";
  EXPECT_EQ(lines[2].value("id", ""), "run1");
  EXPECT_EQ(lines[3].value("amount", -1), 99);
  EXPECT_EQ(lines[3].value("cartType", ""), "1800coins");
}

TEST(FileAnalytics, WithoutAGameKeyItStaysOffAndSaysSo) {
  ScratchDir dir;
  LogCapture log;
  FileAnalytics a(disk, dir / "analytics.jsonl", "");
  a.Initialize();
  a.DesignEvent("beginview:mode:normal");
  EXPECT_FALSE(std::filesystem::exists(dir / "analytics.jsonl"));
  // A wait of zero means the message must already have been logged by the time the calls above
  // return.
  EXPECT_TRUE(log.WaitFor({"analytics stays off", "game key"}, std::chrono::milliseconds(0)));
}

TEST(FileAnalytics, ALineLeftUnfinishedByAKillIsNotGluedToTheNextEvent) {
  ScratchDir dir;
  const auto file = dir / "analytics.jsonl";
  // One whole line followed by one cut off in the middle, with no newline at its end.
  const std::string before = "{\"kind\":\"design\",\"id\":\"ok\"}\n{\"kind\":\"des";
  testing::WriteFile(file, before);
  {
    FileAnalytics a(disk, file, "0123456789abcdef0123456789abcdef");
    a.Initialize();
    a.DesignEvent("after");
  }
  const std::string text = testing::ReadFile(file);
  // The torn text stays as it was and a newline closes it before the new event's brace. Without
  // that newline the new event would join the fragment and both would be unreadable.
  EXPECT_EQ(text.rfind(before + "\n{", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST(FileAnalytics, ALinkPlantedAsTheLogIsNotFollowed) {
  ScratchDir dir;
  testing::WriteFile(dir / "victim", "not yours");
  std::filesystem::create_symlink(dir / "victim", dir / "analytics.jsonl");
  LogCapture log;
  FileAnalytics a(disk, dir / "analytics.jsonl", "0123456789abcdef0123456789abcdef");
  a.Initialize();
  a.DesignEvent("beginview:mode:normal");
  EXPECT_EQ(testing::ReadFile(dir / "victim"), "not yours");
  EXPECT_TRUE(log.WaitFor({"analytics.jsonl", "symbolic link", "not kept"}, std::chrono::milliseconds(0)));
}

// Weeks of events stay within the log's budget, the newest kept whole.
TEST(FileAnalytics, TheLogKeepsToItsBudgetWithTheNewestEvents) {
  // Files held in memory, so thousands of appends need no disk and the text can be read straight
  // from the map.
  NullFiles files;
  const std::filesystem::path file = "/data/analytics.jsonl";
  FileAnalytics a(files, file, "0123456789abcdef0123456789abcdef");
  a.Initialize();
  const int events = 6000;
  for (int i = 0; i < events; ++i) a.DesignEvent(fmt::format("gameover:mode:normal:score:{}", i));
  const std::string& text = files.files[file];
  EXPECT_LE(text.size(), kLogBudgetBytes);
  // The lower bound catches trimming that throws away far more than it has to, such as emptying
  // the log whenever it is full.
  EXPECT_GE(text.size(), kLogBudgetBytes / 2);
  std::size_t lines = 0;
  std::string last;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    ASSERT_NE(nl, std::string::npos) << "the log ends in a whole line";
    // With exceptions turned off, a line that does not parse comes back as discarded, and the test
    // can name the byte where it starts.
    const auto line = nlohmann::json::parse(text.substr(at, nl - at), nullptr, false);
    ASSERT_FALSE(line.is_discarded()) << "a torn line at byte " << at;
    last = line.value("id", "");
    ++lines;
    at = nl + 1;
  }
  // Also shows that the events were enough to pass the budget; if all 6000 lines had fitted, the
  // size checks would prove nothing about trimming.
  EXPECT_LT(lines, static_cast<std::size_t>(events)) << "nothing was dropped";
  EXPECT_EQ(last, fmt::format("gameover:mode:normal:score:{}", events - 1));
}

}  // namespace
}  // namespace tessoro::platform
