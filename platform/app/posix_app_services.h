// The desktop's application services: links open with xdg-open in a child
// process, the network counts as up from the kernel's route table, the
// language comes from SDL's preferred locales or the POSIX locale variables.
// It does not: know the Android or browser platforms, find out whether a
// route really reaches the internet, or tell when an opener showed the link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/app/app_services.h"

namespace tessoro::platform {

class PosixAppServices : public AppServices {
 public:
  // `opener` is looked up on PATH like xdg-open.
  explicit PosixAppServices(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  bool OpenUrl(std::string_view url) override;
  bool Online() override;
  std::string SystemLanguage() override;
  const char* PlatformName() override;

 private:
  std::string opener_;
};

// The device's preferred language as a BCP 47 style tag ("zh-TW", "en-US",
// "fr"): SDL's preferred locales first, else LC_ALL / LC_MESSAGES / LANG
// (the first one set decides, as in POSIX). "" when undetermined.
std::string SystemLanguage();

// True when a non-loopback interface is up and carries a default route.
// Reads only local kernel tables, so it never blocks. When the route table
// cannot be read at all, answers true and lets the service find out.
bool DeviceOnline();

// Interfaces with an active default route in the text of /proc/net/route.
std::vector<std::string> DefaultRouteInterfaces(std::string_view procNetRoute);

// Opens the address with `opener` (xdg-open) in a child process, the
// address passed as one argument and never through a shell. Returns false
// (and logs) when the address is refused or no child could be started; a
// failure of the child is logged later from a watcher thread and is never
// fatal.
bool OpenURL(std::string_view url, const std::string& opener = "xdg-open");

}  // namespace tessoro::platform
