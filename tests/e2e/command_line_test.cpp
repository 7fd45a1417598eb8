// The command line as a terminal user meets it: help and version in the
// usual form, a clear line and status 2 for a wrong option, one line and
// status 1 without a display or without a library it draws with, and no
// sound-library chatter on the terminal.
#include <dlfcn.h>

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

// The program in a window on a display of its own from :first, with `env`,
// until its home screen is up: what it wrote on the terminal and in its log.
void RunWindowToHome(int first, Strings env, std::string& out, std::string& log) {
  ScratchDir work;
  Child xvfb;
  std::string why;
  const std::string display = StartXvfb(xvfb, work.path(), first, first + 8, &why);
  ASSERT_FALSE(display.empty()) << why;
  const fs::path data = work.path() / "data";
  env.push_back("DISPLAY=" + display);
  env.push_back(AsanOptionsForWindow());
  Child game;
  ASSERT_TRUE(game.Start({TESSORO_BINARY, "--data-dir", data.string()}, env, work.path() / "out.txt"));
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(data / "tessoro.log").find("home screen ready") != std::string::npos; },
                        20s))
      << ReadFile(work.path() / "out.txt");
  game.Stop();
  out = ReadFile(work.path() / "out.txt");
  log = ReadFile(data / "tessoro.log");
}

// What the window does not need for its first colour: SDL_mixer and its
// codecs, SDL_image and SDL_ttf and the decoders and font libraries they
// bring.
const char* const kLoadedLater[] = {"libSDL2_mixer", "libfluidsynth", "libSDL2_image", "libSDL2_ttf",
                                    "libpng16",      "libjpeg",       "libtiff",       "libwebp",
                                    "libfreetype",   "libharfbuzz"};

// None of them is loaded before the program's first line runs.
TEST(CommandLine, TheProgramStartsWithoutLoadingTheSoundImageOrFontLibraries) {
  ScratchDir work;
  Child game;
  ASSERT_TRUE(game.Start({TESSORO_BINARY, "--version"}, {"LD_DEBUG=files"}, work.path() / "out.txt"));
  const auto status = game.WaitFor(10000ms);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  const std::string out = ReadFile(work.path() / "out.txt");
  ASSERT_NE(out.find("file=libSDL2-2.0.so.0"), std::string::npos) << "the loader's list is not there to read: " << out;
  for (const char* lib : kLoadedLater) EXPECT_EQ(out.find(lib), std::string::npos) << lib;
}

// In the window the image and font libraries come after the first frame and
// before the home screen.
TEST(CommandLine, TheWindowShowsItsFirstFrameBeforeLoadingTheImageAndFontLibraries) {
  if (!FindProgram("Xvfb")) GTEST_SKIP() << "needs Xvfb on PATH";
  std::string out, log;
  ASSERT_NO_FATAL_FAILURE(RunWindowToHome(191, {"SDL_AUDIODRIVER=dummy", "LD_DEBUG=files"}, out, log));
  const auto first = out.find("first frame presented");
  ASSERT_NE(first, std::string::npos) << out;
  for (const char* lib : {"file=libSDL2_image-2.0.so.0", "file=libSDL2_ttf-2.0.so.0", "file=libpng16",
                          "file=libfreetype"}) {
    const auto at = out.find(lib);
    EXPECT_NE(at, std::string::npos) << lib << " was never loaded";
    EXPECT_GT(at, first) << lib << " was loaded before the first frame";
  }
}

// A missing image or font library ends the game with one line that names it,
// on the console and in the window (after its first frame), instead of a
// loader's error or a game without pictures. The stand-in is SDL itself under
// the library's name: there, but without the functions.
TEST(CommandLine, WithoutTheImageOrFontLibraryTheGameSaysWhichAndStops) {
  Dl_info sdl{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&SDL_Init), &sdl), 0);
  struct Case {
    const char* file;
    const char* function;
    bool window;
  };
  const Case cases[] = {
      {"libSDL2_image-2.0.so.0", "IMG_Init", false},
      {"libSDL2_ttf-2.0.so.0", "TTF_Init", false},
      {"libSDL2_image-2.0.so.0", "IMG_Init", true},
      {"libSDL2_ttf-2.0.so.0", "TTF_Init", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.window ? " in the window" : " on the console"));
    if (c.window && !FindProgram("Xvfb")) GTEST_SKIP() << "needs Xvfb on PATH";
    ScratchDir work;
    fs::create_directories(work.path() / "lib");
    fs::create_symlink(sdl.dli_fname, work.path() / "lib" / c.file);
    Child xvfb;
    Strings env{"LD_LIBRARY_PATH=" + (work.path() / "lib").string(), "SDL_AUDIODRIVER=dummy", AsanOptionsForWindow()};
    Strings argv{TESSORO_BINARY, "--data-dir", (work.path() / "data").string()};
    if (c.window) {
      std::string why;
      const std::string display = StartXvfb(xvfb, work.path(), 191, 199, &why);
      ASSERT_FALSE(display.empty()) << why;
      env.push_back("DISPLAY=" + display);
    } else {
      argv.push_back("--headless");
    }
    Child game;
    ASSERT_TRUE(game.Start(argv, env, work.path() / "out.txt"));
    const auto status = game.WaitFor(20000ms);
    ASSERT_TRUE(status) << "still running after 20 s";
    const std::string out = ReadFile(work.path() / "out.txt");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << out;
    const std::string line = std::string(c.file) + " has no function " + c.function +
                             "; the game cannot draw its pictures and text without it";
    const auto said = out.find(line);
    EXPECT_NE(said, std::string::npos) << out;
    if (c.window) {
      EXPECT_LT(out.find("first frame presented"), said) << out;
    }
  }
}

TEST(CommandLine, WithoutASoundCardOrServerTheTerminalShowsNoSoundLibraryChatter) {
  if (!FindProgram("Xvfb") || !FindProgram("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  std::string out, log;
  ASSERT_NO_FATAL_FAILURE(RunWindowToHome(161, {"XDG_RUNTIME_DIR=", "SDL_AUDIODRIVER="}, out, log));
  EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
  EXPECT_EQ(out.find("error: XDG_RUNTIME_DIR"), std::string::npos) << out;
  EXPECT_EQ(out.find("SDL ("), std::string::npos) << "SDL's own lines belong in the log file: " << out;
  EXPECT_NE(log.find("sound drivers tried"), std::string::npos);
}

}  // namespace
}  // namespace tessoro_test
