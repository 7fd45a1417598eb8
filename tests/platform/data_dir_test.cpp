/*
 * Checks which folder is picked for the player's data and how that folder is made. The choice is
 * tested by overriding XDG_DATA_HOME and HOME and comparing the path that comes back. The making
 * is tested on real folders inside a scratch directory, by the result, the error text and the mode
 * bits that stat reports.
 */
#include <sys/stat.h>
#include "platform/store/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service_test_support.h"

namespace tessoro::platform {
namespace {

using testing::EnvOverride;
using testing::ScratchDir;
using testing::WriteFile;

TEST(DataDir, FollowsXdgDataHomeThenHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  };
  // An unset variable (nullopt) and an empty one are separate cases, since getenv tells them
  // apart, yet both must lead on to HOME.
  const std::vector<Case> cases = {
      {"/x/data", "/home/ann", "/x/data/tessoro"},
      {std::nullopt, "/home/ann", "/home/ann/.local/share/tessoro"},
      {"", "/home/ann", "/home/ann/.local/share/tessoro"},
      {"relative/data", "/home/ann", "/home/ann/.local/share/tessoro"},  // invalid, ignored
      {"/x/data", std::nullopt, "/x/data/tessoro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("<unset>") + " / " + c.home.value_or("<unset>"));
    EnvOverride env({{"XDG_DATA_HOME", c.xdg}, {"HOME", c.home}});
    EXPECT_EQ(DefaultDataDir(), std::filesystem::path(c.expected));
  }
}

TEST(DataDir, WithoutHomeFallsBackToTheUserDatabase) {
  EnvOverride env({{"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}});
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(DefaultDataDir(), std::filesystem::path(pw->pw_dir) / ".local/share/tessoro");
}

TEST(DataDir, EnsureDirCreatesParentsAndAcceptsAnExistingDirectory) {
  ScratchDir scratch;
  const auto dir = scratch / "a" / "b" / "tessoro";
  std::string error;
  EXPECT_TRUE(EnsureDir(dir, &error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_TRUE(EnsureDir(dir, nullptr));
}

TEST(DataDir, EnsureDirMakesFoldersOnlyThePlayerCanEnter) {
  ScratchDir scratch;
  const auto outer = scratch / "share";
  const auto dir = outer / "tessoro";
  // The mask is process-wide, so it is put back before the first ASSERT can leave the test. Under
  // 022 a plain mkdir with 0777 gives 0755, so finding 0700 shows that the mask alone did not
  // decide the mode.
  const mode_t oldMask = ::umask(022);
  std::string error;
  const bool made = EnsureDir(dir, &error);
  ::umask(oldMask);
  ASSERT_TRUE(made) << error;
  for (const auto& d : {outer, dir}) {
    struct stat info {};
    ASSERT_EQ(::stat(d.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << d;
  }
  // A folder that is already there keeps the mode its owner gave it.
  ::chmod(dir.c_str(), 0750);
  EXPECT_TRUE(EnsureDir(dir, nullptr));
  struct stat info {};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST(DataDir, EnsureDirFailsWithAReasonWhenAFileIsInTheWay) {
  ScratchDir scratch;
  WriteFile(scratch / "taken", "x");
  // The file is first the folder asked for, then its parent; either way the error must name the
  // path asked for.
  for (const auto& dir : {scratch / "taken", scratch / "taken" / "tessoro"}) {
    SCOPED_TRACE(dir.string());
    std::string error;
    EXPECT_FALSE(EnsureDir(dir, &error));
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
    EXPECT_FALSE(EnsureDir(dir, nullptr));
  }
}

}  // namespace
}  // namespace tessoro::platform
