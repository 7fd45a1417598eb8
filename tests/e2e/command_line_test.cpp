// The command line as a terminal user meets it: help and version in the
// usual form, a clear line and status 2 for a wrong option, one line and
// status 1 without a display, and no sound-library chatter on the terminal.
#include <regex>

#include "x_display.h"

namespace tessoro_test {
namespace {

struct LineCase {
  const char* name;
  Strings args;
  Strings env;
  int status;
  const char* output;  // a regular expression the whole output matches
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

const LineCase kLines[] = {
    {"Version", {"--version"}, {}, 0, R"(tessoro \d+\.\d+\.\d+\n)"},
    {"Help", {"--help"}, {}, 0, R"(Usage: tessoro \[OPTION\]\.\.\.\n[\s\S]*--version[\s\S]*)"},
    {"ShortHelp", {"-h"}, {}, 0, R"(Usage: tessoro [\s\S]*)"},
    {"UnknownOption", {"--fulscreen"}, {}, 2,
     R"(tessoro: unrecognized option '--fulscreen'\nTry 'tessoro --help' for more information\.\n)"},
    {"StrayArgument", {"play"}, {}, 2, R"(tessoro: unexpected argument 'play'\nTry 'tessoro --help' for more information\.\n)"},
    {"MissingValue", {"--seed"}, {}, 2, R"(tessoro: --seed needs a value\nTry 'tessoro --help' for more information\.\n)"},
    {"NoDisplay", {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 1,
     R"(tessoro: no display to open a window on \(DISPLAY and WAYLAND_DISPLAY are unset\); use --headless to play on the console\n)"},
};

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, AnswersInTheUsualForm) {
  const LineCase& c = GetParam();
  ScratchDir work;
  Strings argv{TESSORO_BINARY, "--data-dir", (work.path() / "data").string()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  Child game;
  ASSERT_TRUE(game.Start(argv, c.env, work.path() / "out.txt"));
  const auto status = game.WaitFor(10000ms);
  ASSERT_TRUE(status) << "still running after 10 s";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), c.status);
  const std::string out = ReadFile(work.path() / "out.txt");
  EXPECT_TRUE(std::regex_match(out, std::regex(c.output))) << out;
}

INSTANTIATE_TEST_SUITE_P(Tessoro, CommandLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// SDL_mixer and the codecs it brings are loaded when the first sound is
// wanted, not before the program's first line runs.
TEST(CommandLine, TheProgramStartsWithoutLoadingTheSoundLibrary) {
  ScratchDir work;
  Child game;
  ASSERT_TRUE(game.Start({TESSORO_BINARY, "--version"}, {"LD_DEBUG=files"}, work.path() / "out.txt"));
  const auto status = game.WaitFor(10000ms);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  const std::string out = ReadFile(work.path() / "out.txt");
  ASSERT_NE(out.find("file=libSDL2-2.0.so.0"), std::string::npos) << "the loader's list is not there to read: " << out;
  EXPECT_EQ(out.find("libSDL2_mixer"), std::string::npos);
  EXPECT_EQ(out.find("libfluidsynth"), std::string::npos);
}

TEST(CommandLine, WithoutASoundCardOrServerTheTerminalShowsNoSoundLibraryChatter) {
  if (!FindProgram("Xvfb") || !FindProgram("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ScratchDir work;
  Child xvfb;
  std::string why;
  const std::string display = StartXvfb(xvfb, work.path(), 161, 169, &why);
  ASSERT_FALSE(display.empty()) << why;
  const fs::path data = work.path() / "data";
  Child game;
  ASSERT_TRUE(game.Start({TESSORO_BINARY, "--data-dir", data.string()},
                         {"DISPLAY=" + display, "XDG_RUNTIME_DIR=", "SDL_AUDIODRIVER=", AsanOptionsForWindow()},
                         work.path() / "out.txt"));
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(data / "tessoro.log").find("home screen ready") != std::string::npos; },
                        20s))
      << ReadFile(work.path() / "out.txt");
  game.Stop();
  const std::string out = ReadFile(work.path() / "out.txt");
  EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
  EXPECT_EQ(out.find("error: XDG_RUNTIME_DIR"), std::string::npos) << out;
  EXPECT_EQ(out.find("SDL ("), std::string::npos) << "SDL's own lines belong in the log file: " << out;
  EXPECT_NE(ReadFile(data / "tessoro.log").find("sound drivers tried"), std::string::npos);
}

}  // namespace
}  // namespace tessoro_test
