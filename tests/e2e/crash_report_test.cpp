// Crash reporting, seen from outside: a game that dies of an uncaught
// exception or a fatal signal leaves a report naming the fault, and the next
// launch says a report is waiting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each case runs the real game twice through the shell on one scratch data folder. The first run
// is told to crash and must leave exactly one text report, which is read for the fault, a version
// and a stack. The second only quits, and must log the waiting report and take it out of its
// place.
struct CrashCase {
  const char* command;
  const char* fault;
};

// GoogleTest finds this by argument-dependent lookup and prints the command instead of the
// struct's raw bytes.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.command; }

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CrashReport : public ::testing::TestWithParam<CrashCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessoro-crash-XXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so afterwards `pattern` is the
    // folder's real name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Runs the console with one command; returns its exit status.
  int Run(const std::string& command) const {
    // A pipeline's status is that of its last command, so the game's own end counts and printf's
    // does not.
    const std::string line = "printf '" + command + "\\n' | ASAN_OPTIONS=detect_leaks=0 '" + TESSORO_BINARY +
                             "' --headless --data-dir '" + dir_.string() + "' --seed 1 >/dev/null 2>&1";
    return std::system(line.c_str());
  }
  fs::path dir_;
};

TEST_P(CrashReport, TheFaultIsReportedAndTheNextLaunchSaysSo) {
  const CrashCase c = GetParam();
  EXPECT_NE(Run(std::string("crash ") + c.command), 0) << "the game must die";
  std::vector<fs::path> reports;
  for (auto& e : fs::directory_iterator(dir_ / "crashes"))
    if (e.path().extension() == ".txt") reports.push_back(e.path());
  // Stops here on any other count, since reports[0] is read next.
  ASSERT_EQ(reports.size(), 1u);
  const std::string text = Slurp(reports[0]);
  EXPECT_NE(text.find(c.fault), std::string::npos) << text;
  EXPECT_NE(text.find("version: "), std::string::npos) << text;
  EXPECT_NE(text.find("stack:\n"), std::string::npos) << text;

  EXPECT_EQ(Run("quit"), 0);
  EXPECT_NE(Slurp(dir_ / "tessoro.log").find("a crash report from an earlier run is waiting"), std::string::npos);
  EXPECT_FALSE(fs::exists(reports[0])) << "logged once, then kept as seen";
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashReport,
                         ::testing::Values(CrashCase{"exception", "uncaught exception: crash test"},
                                           CrashCase{"abort", "SIGABRT"}),
                         [](const auto& info) { return std::string(info.param.command); });

}  // namespace
