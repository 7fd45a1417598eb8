/*
 * Works out where the player's data goes from the environment or the user database, finds the
 * read-only files relative to the running program, and creates a folder with its parents. The two
 * lookups only build paths and create nothing, so the data folder has to go through EnsureDir
 * before the first write into it.
 */
#include "platform/store/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace tessoro::platform {
namespace {

// A variable set to nothing counts as unset: HOME="" then falls through to the user database
// instead of giving a relative path.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

}  // namespace

std::filesystem::path DefaultDataDir() {
  // Relative values of XDG_DATA_HOME are invalid and must be ignored.
  if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME");
      xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / "tessoro";
  }
  const char* home = NonEmptyEnv("HOME");
  if (home == nullptr) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr &&
                                                    *pw->pw_dir != '\0') {
      home = pw->pw_dir;
    }
  }
  if (home != nullptr) return std::filesystem::path(home) / ".local" / "share" / "tessoro";
  return std::filesystem::path("tessoro-data");
}

std::filesystem::path AssetDirBesideProgram(const std::filesystem::path& fromProgram) {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // With the program at /opt/t/bin/game and fromProgram "../share", this gives /opt/t/share.
  return (program.parent_path() / fromProgram).lexically_normal();
}

bool EnsureDir(const std::filesystem::path& dir, std::string* error) {
  // Each folder made here is the player's alone (0700): other users of the
  // machine have no business reading the saves or planting files in them.
  std::filesystem::path sofar;
  for (const auto& part : dir) {
    // For /a/b the steps are /, /a and /a/b; EEXIST lets the walk pass what is already there.
    sofar /= part;
    if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error != nullptr) {
        *error = fmt::format("cannot create directory {}: {}", dir.string(),
                             std::error_code(errno, std::generic_category()).message());
      }
      return false;
    }
  }
  std::error_code ec;
  // mkdir gives EEXIST for a plain file too, so the last name still has to prove to be a folder.
  if (!std::filesystem::is_directory(dir, ec)) {
    if (error != nullptr) {
      *error = fmt::format("{} exists but is not a directory", dir.string());
    }
    return false;
  }
  return true;
}

}  // namespace tessoro::platform
