// The files in the player's data folder, seen from the game: a file it
// cannot use is kept aside untouched with one log line naming it, the game
// starts anyway, and nothing it posts later replaces the kept copy.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "console_fixture.h"

namespace tessoro_test {
namespace {

using tessoro::platform::testing::FifoUnblocker;
using tessoro::platform::testing::LogCapture;

// Checks what the game does with its data files by planting them, running a headless session
// through ConsoleFixture and then looking at the folder and the captured log. Deep builds nested
// JSON arrays, so Deep(2) is "[[]]", and the unusable-file cases use it to exceed the parser's
// depth limit. The order matters: files are planted before Start, and a session is stopped before
// its results are read where the last save or log line counts. The last test runs the real binary
// through a shell instead, to see its exit status.
std::string Deep(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

// The names in the data folder that start with `name` + ".corrupt-".
Strings KeptAside(const fs::path& dir, const std::string& name) {
  Strings out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(name + ".corrupt-")) out.push_back(e.path().filename().string());
  return out;
}

class DataFiles : public ConsoleFixture {
 protected:
  // Set in the constructor because Start reads the flag to choose between disk and memory; with
  // files in memory the game would never see what these tests plant in the folder.
  DataFiles() { filesOnDisk_ = true; }
};

// Given files in memory, every data file a played game keeps goes there:
// on the disk the data folder holds the log alone.
using DataFilesInMemory = ConsoleFixture;

TEST_F(DataFilesInMemory, NoDataFileButTheLogReachesTheDisk) {
  ASSERT_NO_FATAL_FAILURE(Start({.freshData = true}));
  StartGame();
  ASSERT_NO_FATAL_FAILURE(MergeOnce());
  ASSERT_NO_FATAL_FAILURE(FillBoard());  // the game's end: coins paid and saved
  // With a game-over offer open the status would still be GAMING, so this shows that the game
  // really ended before the session stops.
  ASSERT_EQ(Status(), "END");
  // The store commits what it holds when the session ends, so the disk and the memory are both
  // listed only after this.
  Stop();
  Strings onDisk;
  for (const auto& e : fs::recursive_directory_iterator(DataDir()))
    if (e.is_regular_file()) onDisk.push_back(fs::relative(e.path(), DataDir()).string());
  EXPECT_EQ(onDisk, Strings{"tessoro.log"});
  const Strings kept = MemoryNames();
  for (const char* name : {"settings.json", "analytics.jsonl", "rating_prompt.json"})
    EXPECT_TRUE(Has(kept, name)) << name << " is not among " << Joined(kept);
}

TEST_F(DataFiles, AFileTheGameCannotUseIsKeptAsideAndNamedOnce) {
  struct Case {
    const char* file;
    std::string content;
    const char* fault;  // part of the log line
  };
  // Each fault breaks the file in its own way: nesting 400000 levels deep, a wrong type, a missing
  // key, or a firstRun out of range. 99999999999999999999 does not fit 64 bits, while the two
  // values after it are the lowest and highest a signed 64-bit integer holds.
  const std::vector<Case> cases = {
      {"settings.json", "{\"coins\": 8000, \"x\": " + Deep(400000) + "}", "deeper than"},
      {"leaderboard.json", "{\"boards\": {\"b\": " + Deep(400000) + "}}", "deeper than"},
      {"leaderboard.json", R"({"boards": {"b": [900, "x"]}})", "not a whole-number score"},
      {"leaderboard.json", R"({"boards": 5})", "\"boards\""},
      {"leaderboard.json", R"({"scores": [900]})", "\"boards\""},
      {"rating_prompt.json", "{\"firstRun\": " + Deep(400000) + "}", "deeper than"},
      {"rating_prompt.json", R"({"firstRun": 0, "rated": "yes"})", "\"rated\""},
      {"rating_prompt.json", R"({"firstRun": 0, "rated": 1})", "\"rated\""},
      {"rating_prompt.json", R"({"firstRun": 99999999999999999999})", "\"firstRun\""},
      {"rating_prompt.json", R"({"firstRun": -9223372036854775808})", "\"firstRun\""},
      {"rating_prompt.json", R"({"firstRun": 9223372036854775807})", "\"firstRun\""},
      {"rating_prompt.json", R"([0])", "array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.content.substr(0, 60));
    // A new folder for each case keeps an earlier case's kept-aside copy out of the count below.
    // Start must then run without freshData, which would swap the folder again and lose the
    // planted file.
    dir_ = std::make_unique<ScratchDir>();
    WriteFile(Data(c.file), c.content);
    // Created before Start so that lines logged while the game loads its files are captured as
    // well.
    LogCapture log;
    Start();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Status(), "BEGIN");
    Stop();
    const Strings aside = KeptAside(DataDir(), c.file);
    EXPECT_EQ(aside.size(), 1u);
    // The check above does not stop the test, so this guards aside[0] against an empty list and
    // lets the remaining cases run.
    if (aside.size() != 1) continue;
    EXPECT_EQ(ReadFile(Data(aside[0])), c.content) << "kept as it was";
    int named = 0;
    for (const auto& line : log.Texts()) {
      // Only a line holding both the original path and the kept copy's name counts, so other log
      // lines about the same file do not disturb the tally.
      if (line.find(Data(c.file).string()) == std::string::npos || line.find(aside[0]) == std::string::npos)
        continue;
      ++named;
      EXPECT_NE(line.find(c.fault), std::string::npos) << line.substr(0, 300);
    }
    EXPECT_EQ(named, 1);
  }
}

TEST_F(DataFiles, AKeptAsideLeaderboardIsNotReplacedByTheNextPost) {
  // Two entries are valid scores and the third is a string; that one bad entry makes the whole
  // file unusable.
  const std::string scores = R"({"boards": {"board": [900, 800, "seven hundred"]}})";
  WriteFile(Data("leaderboard.json"), scores);
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitUntil([](const json& s) { return s.value("signedIn", false); }, 2));
  StartGame(0);
  ASSERT_NO_FATAL_FAILURE(MergeOnce());
  ASSERT_NO_FATAL_FAILURE(EndGame());
  Advance(1);
  ASSERT_EQ(State()["leaderboard"].size(), 1u) << "the new score is posted on a fresh board";
  const Strings aside = KeptAside(DataDir(), "leaderboard.json");
  ASSERT_EQ(aside.size(), 1u);
  // Checked after the new score was posted, so the save that wrote a new leaderboard.json is shown
  // to have left the kept copy byte for byte as planted.
  EXPECT_EQ(ReadFile(Data(aside[0])), scores);
  EXPECT_NE(ReadFile(Data("leaderboard.json")).find("\"boards\""), std::string::npos);
}

TEST_F(DataFiles, FifosInPlaceOfTheDataFilesDoNotHangStartUp) {
  const Strings names = {"settings.json", "leaderboard.json", "rating_prompt.json", "language.json",
                         "analytics.jsonl", "tessoro.log"};
  std::vector<fs::path> fifos;
  for (const auto& n : names) {
    fifos.push_back(Data(n));
    // Opening a FIFO for reading normally blocks until some process opens it for writing, so a
    // plain open of one of these at start-up would wait forever.
    ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0) << n;
  }
  FifoUnblocker unblock(fifos);
  LogCapture log;
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Status(), "BEGIN");
  Stop();
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    bool named = false;
    for (const auto& line : log.Texts())
      named = named || (line.find(Data(n).string()) != std::string::npos && line.find("FIFO") != std::string::npos);
    EXPECT_TRUE(named);
  }
  // What the game read is kept aside; it saved fresh files in their place.
  for (const char* n : {"settings.json", "rating_prompt.json"}) {
    EXPECT_EQ(KeptAside(DataDir(), n).size(), 1u) << n;
    // A FIFO is not a regular file, so this shows that the planted one no longer stands at the
    // path.
    EXPECT_TRUE(fs::is_regular_file(Data(n))) << n;
  }
}

TEST(DataFolderOption, AnEmptyDataFolderIsRefusedWithStatusTwo) {
  ScratchDir home;
  const fs::path err = home / "stderr";
  // HOME points into the scratch folder so that a fallback to the default folder would land where
  // the last check looks for .local. Leak detection is off because a leak report would replace the
  // exit status under test.
  const std::string line = "HOME='" + home.path().string() + "' XDG_DATA_HOME= ASAN_OPTIONS=detect_leaks=0 '" +
                           TESSORO_BINARY + "' --headless --data-dir '' </dev/null >/dev/null 2>'" +
                           err.string() + "'";
  const int status = std::system(line.c_str());
  // std::system returns a wait status, not the exit code; WEXITSTATUS means something only if the
  // process exited normally, hence the assertion first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(ReadFile(err).find("--data-dir needs a folder"), std::string::npos) << ReadFile(err);
  EXPECT_FALSE(fs::exists(home / ".local")) << "nothing was written to the default folder";
}

}  // namespace
}  // namespace tessoro_test
