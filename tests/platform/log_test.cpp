/*
 * Exercises the process-wide log through its two outputs, the file on disk and the capture
 * callback. Each test opens a file in the fixture's scratch folder or installs a capture, logs a
 * few lines, then compares what both received. The cases cover format, appending, the size budget,
 * threads, files that cannot be opened, and logging from within the capture. Because the log is
 * shared state, the fixture closes it after each test.
 */
#include "platform/core/log.h"
#include "platform/store/bounded_log.h"
#include "platform/store/log_file.h"

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "service_test_support.h"

namespace tessoro::platform {
namespace {

using testing::LogCapture;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Cuts at each newline and drops it. A last line without a newline is kept, while a newline at the
// very end adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the log lets go of its file while the
  // folder still exists, and no open file carries over into the next test.
  void TearDown() override { log::Close(); }
  ScratchDir dir;
};

TEST_F(LogTest, LinesReachFileAndCaptureWithTimestampAndIntactUtf8) {
  LogCapture capture;
  const auto file = dir / "game.log";
  log::OpenFile(file);
  log::Info("score {} coins {}", 12, "x");
  log::Warn("languages {}", "简体中文");
  log::Error("合成失败：{}", "第7格");
  log::Debug("d");

  // Flushed per line: readable before the file is closed.
  const auto lines = SplitLines(ReadFile(file));
  ASSERT_EQ(lines.size(), 4u);
  const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d [DIWE] .*$)");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, stamp)) << line;
  // The stamp "HH:MM:SS.mmm" takes 12 characters and a space follows, so position 13 is the
  // level's letter.
  EXPECT_EQ(lines[0].substr(13), "I score 12 coins x");
  EXPECT_EQ(lines[1].substr(13), "W languages 简体中文");
  EXPECT_EQ(lines[2].substr(13), "E 合成失败：第7格");
  EXPECT_EQ(lines[3].substr(13), "D d");

  const auto captured = capture.Lines();
  ASSERT_EQ(captured.size(), 4u);
  EXPECT_EQ(captured[0].level, log::Level::Info);
  EXPECT_EQ(captured[0].text, "score 12 coins x");
  EXPECT_EQ(captured[2].level, log::Level::Error);
  EXPECT_EQ(captured[2].text, "合成失败：第7格");
  EXPECT_EQ(captured[3].level, log::Level::Debug);
}

TEST_F(LogTest, AppendsToAnExistingFileAndStopsAfterClose) {
  const auto file = dir / "game.log";
  WriteFile(file, "earlier run\n");
  log::OpenFile(file);
  log::Info("this run");
  log::Close();
  log::Info("after close");

  const auto lines = SplitLines(ReadFile(file));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "earlier run");
  EXPECT_NE(lines[1].find("I this run"), std::string::npos);
}

// A long run's log keeps its newest lines within the budget, whole.
TEST_F(LogTest, ALongRunsFileKeepsToItsBudget) {
  const auto file = dir / "game.log";
  log::OpenFile(file);
  const int n = 4000;
  // The number i makes each line differ from the one before, so none is folded into a repeat
  // count. At over 100 bytes a line, 4000 of them come to more than 400,000 bytes.
  for (int i = 0; i < n; ++i) log::Info("line {} {}", i, std::string(100, 'x'));
  log::Close();
  const std::string text = ReadFile(file);
  EXPECT_LE(text.size(), kLogBudgetBytes);
  const auto lines = SplitLines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), static_cast<std::size_t>(n)) << "nothing was dropped";
  for (const auto& line : lines) ASSERT_NE(line.find(" I line "), std::string::npos) << "a torn line: " << line;
  // The space after the number makes the match exact: the newest line, 3999, has to be the last
  // one in the file.
  EXPECT_NE(lines.back().find(fmt::format("line {} ", n - 1)), std::string::npos) << lines.back();
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveWithinALine) {
  LogCapture capture;
  const auto file = dir / "game.log";
  log::OpenFile(file);
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int n = 0; n < kLines; ++n) log::Info("thread {} line {} {}", t, n, std::string(40, 'x'));
    });
  }
  for (auto& th : threads) th.join();
  log::Close();

  const auto lines = SplitLines(ReadFile(file));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  const std::regex shape(R"(^\d\d:\d\d:\d\d\.\d\d\d I thread (\d+) line (\d+) x{40}$)");
  // Pairs of thread and line number. With 8 × 200 = 1600 lines in the file and 1600 distinct
  // pairs, no line was lost and none was written twice.
  std::set<std::pair<int, int>> seen;
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    seen.insert({std::stoi(m[1]), std::stoi(m[2])});
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  EXPECT_EQ(capture.Lines().size(), static_cast<size_t>(kThreads * kLines));
}

TEST_F(LogTest, UnopenableFileIsReportedAndLoggingGoesOn) {
  LogCapture capture;
  const auto file = dir / "missing-dir" / "game.log";
  // The capture is installed before this call because the warning about the failed open is itself
  // a log line, and it must arrive ahead of "still here".
  log::OpenFile(file);
  log::Info("still here");
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, log::Level::Warn);
  EXPECT_NE(lines[0].text.find(file.string()), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("No such file or directory"), std::string::npos) << lines[0].text;
  EXPECT_EQ(lines[1].text, "still here");
}

TEST_F(LogTest, ALinkPlantedAsTheLogFileIsNotFollowed) {
  const auto victim = dir / "victim";
  WriteFile(victim, "not yours\n");
  std::filesystem::create_symlink(victim, dir / "game.log");
  LogCapture capture;
  log::OpenFile(dir / "game.log");
  log::Info("a line");
  // The target's text is unchanged after both the open and a logged line, so neither step wrote
  // through the link.
  EXPECT_EQ(ReadFile(victim), "not yours\n");
  EXPECT_TRUE(capture.WaitFor({"game.log", "symbolic link", "stderr only"}, std::chrono::milliseconds(0)));
}

TEST_F(LogTest, LoggingFromInsideTheCaptureDoesNotDeadlockOrRecurse) {
  std::vector<std::string> seen;
  log::SetCapture([&seen](log::Level, std::string_view text) {
    seen.emplace_back(text);
    // Logs from within the callback. The call must return, and its echo must not be handed back to
    // the callback, or seen would hold more than "first".
    log::Info("echo of {}", text);
  });
  log::Info("first");
  // The callback holds a reference to the local seen, so it is removed before the test returns.
  log::SetCapture(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
}

}  // namespace
}  // namespace tessoro::platform
