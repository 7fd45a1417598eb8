#include "platform/store/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace tessoro::platform {
namespace {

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

bool EnsureDir(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error != nullptr) {
      *error = fmt::format("cannot create directory {}: {}", dir.string(), ec.message());
    }
    return false;
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    if (error != nullptr) {
      *error = fmt::format("{} exists but is not a directory", dir.string());
    }
    return false;
  }
  return true;
}

}  // namespace tessoro::platform
