// The crash reporter's files: a report is a new file in a folder only the
// player can enter, and each waiting report is named once, whatever names
// earlier reports already took.
#include "platform/services/posix_crash_reporting.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/store/null_files.h"
#include "platform/store/posix_files.h"
#include "service_test_support.h"

namespace tessoro::platform {
namespace {

using testing::LogCapture;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

PosixFiles disk;

TEST(CrashReports, AWaitingReportIsNamedOnceWhenItsSeenNameIsTaken) {
  struct Case {
    const char* what;
    bool folder;  // what holds "crash-7.seen": a folder, else an older report
  };
  for (const Case c : {Case{"a folder", true}, Case{"an older report", false}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile(dir / "crash-7.txt", "fault: new");
    if (c.folder) {
      std::filesystem::create_directory(dir / "crash-7.seen");
    } else {
      WriteFile(dir / "crash-7.seen", "fault: old");
    }
    LogCapture log;
    {
      PosixCrashReporting first(disk, dir.path(), "1.0");
      first.Initialize("0123456789");
      EXPECT_EQ(first.waiting().size(), 1u);
    }
    PosixCrashReporting second(disk, dir.path(), "1.0");
    second.Initialize("0123456789");
    EXPECT_TRUE(second.waiting().empty()) << "reported again at the next launch";
    EXPECT_EQ(ReadFile(dir / "crash-7-1.seen"), "fault: new");
    if (!c.folder) {
      EXPECT_EQ(ReadFile(dir / "crash-7.seen"), "fault: old");
    }
    EXPECT_TRUE(log.WaitFor({"crash-7.txt", "crash-7-1.seen"}, std::chrono::milliseconds(0)));
  }
}

// Reports pile up no further than the newest few, the one just found with
// them; other files in the folder are left alone.
TEST(CrashReports, OnlyTheNewestReportsAreKept) {
  NullFiles files;
  const std::filesystem::path folder = "/data/crashes";
  for (long long ms = 1700000000100; ms < 1700000000120; ++ms)
    files.files[folder / fmt::format("crash-{}.seen", ms)] = "old";
  files.files[folder / "crash-1700000000500.txt"] = "new";
  files.files[folder / "notes.txt"] = "not a report";
  LogCapture log;
  PosixCrashReporting reporting(files, folder, "1.0");
  reporting.Initialize("0123456789");
  const auto left = files.List(folder);
  std::vector<std::string> expected;
  for (long long ms = 1700000000113; ms < 1700000000120; ++ms) expected.push_back(fmt::format("crash-{}.seen", ms));
  expected.push_back("crash-1700000000500.seen");
  expected.push_back("notes.txt");
  EXPECT_EQ(left, expected);
  EXPECT_EQ(expected.size() - 1, kKeptCrashReports);
  EXPECT_TRUE(log.WaitFor({"removed 13 older crash reports"}, std::chrono::milliseconds(0)));
}

TEST(CrashReports, AReportIsNeverWrittenThroughALinkAtItsName) {
  ScratchDir dir;
  const auto folder = dir / "crashes";
  const auto victim = dir / "victim";
  WriteFile(victim, "not yours");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child arms the reporter, finds a link planted where its report
    // goes, and dies of an abort.
    LogCapture log;
    PosixCrashReporting reporting(disk, folder, "1.0");
    reporting.SetDebugMode(true);
    reporting.Initialize("0123456789");
    reporting.EnableUncaughtExceptionHandler();
    const auto said = log.WaitFor({"crash reports go to "}, std::chrono::milliseconds(0));
    if (!said) ::_exit(3);
    const std::string file = said->text.substr(said->text.find(" to ") + 4);
    std::error_code ec;
    std::filesystem::create_symlink(victim, file, ec);
    if (ec) ::_exit(4);
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(ReadFile(victim), "not yours");
  std::vector<std::filesystem::path> reports;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file() && !e.is_symlink()) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u) << "the report goes under a name of its own";
  EXPECT_NE(ReadFile(reports[0]).find("SIGABRT"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace tessoro::platform
