#pragma once
// Application services: identity, system language, platform, network
// reachability and opening links.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef TESSORO_VERSION
#error "TESSORO_VERSION must be defined by the build (see platform/CMakeLists.txt)"
#endif

namespace tessoro::platform {

struct ApplicationInfo {
  std::string identifier = "com.tessoro.block";
  std::string productName = "Tessoro Block";
  std::string version = TESSORO_VERSION;
};

// The device's preferred language as a BCP 47 style tag ("zh-TW", "en-US",
// "fr"): SDL's preferred locales first, else LC_ALL / LC_MESSAGES / LANG
// (the first one set decides, as in POSIX). "" when undetermined.
std::string SystemLanguage();

// "zh_CN.UTF-8" -> "zh-CN", "zh_Hans_CN" -> "zh-Hans-CN", "en" -> "en";
// "C", "POSIX", "" and anything that does not start with a 2-3 letter
// language code -> "".
std::string NormalizeLocaleTag(std::string_view tag);

enum class RuntimePlatform { LinuxPlayer, Android, WebGL, Headless };

// Headless when SDL runs with the dummy or offscreen video driver.
RuntimePlatform CurrentRuntimePlatform();
// The platform's name as the engine reports it ("LinuxPlayer", "Android", …).
const char* RuntimePlatformName();

// True when a non-loopback interface is up and carries a default route.
// Reads only local kernel tables, so it never blocks. When the route table
// cannot be read at all, answers true and lets the service find out.
// Tests and the console may stand in for the device (nullopt: the tables).
bool InternetReachable();
void OverrideInternetReachable(std::optional<bool> online);

// Interfaces with an active default route in the text of /proc/net/route.
std::vector<std::string> DefaultRouteInterfaces(std::string_view procNetRoute);

// Whether OpenURL accepts the address: http://, https:// or mailto: (any
// case) followed by something, with no spaces or control characters.
bool IsOpenableURL(std::string_view url);

// Opens the address with xdg-open in a child process, the address passed as
// one argument and never through a shell. Returns false (and logs) when the
// address is refused or no child could be started; a failure of the child
// is logged later from a watcher thread and is never fatal.
bool OpenURL(std::string_view url);
// The same with another opener program (looked up on PATH like xdg-open).
bool OpenURL(std::string_view url, const std::string& opener);

}  // namespace tessoro::platform
