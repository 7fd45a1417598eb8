// What the game asks of the device it runs on: open a link, whether it is
// online, which language it is set to. One implementation per platform
// (posix_app_services.h), one that asks nothing of the device
// (null_app_services.h); the game sees only this.
#pragma once

#include <string>
#include <string_view>

namespace tessoro::platform {

class AppServices {
 public:
  virtual ~AppServices() = default;
  // False (and a log line) when the address is refused or cannot be opened.
  virtual bool OpenUrl(std::string_view url) = 0;
  // Whether the device has a way out to the network. Never blocks.
  virtual bool Online() = 0;
  // The preferred language as a tag ("zh-TW", "en-US"); "" when unknown.
  virtual std::string SystemLanguage() = 0;
  // The platform's name as the engine reports it ("LinuxPlayer", …).
  virtual const char* PlatformName() = 0;
};

}  // namespace tessoro::platform
