// Application services that ask nothing of the device: a link is recorded,
// never opened, and whether the device is online and its language are what
// was set here. It does not start programs or read any system table; with
// `device` given, online and the language are that one's instead (a
// headless run on a real machine that must not open windows).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/app/app_services.h"

namespace tessoro::platform {

class NullAppServices : public AppServices {
 public:
  explicit NullAppServices(std::unique_ptr<AppServices> device = nullptr) : device_(std::move(device)) {}
  // Takes what the desktop's would take, and starts no program.
  bool OpenUrl(std::string_view url) override;
  bool Online() override { return device_ ? device_->Online() : online; }
  std::string SystemLanguage() override { return device_ ? device_->SystemLanguage() : language; }
  const char* PlatformName() override { return device_ ? device_->PlatformName() : "LinuxServer"; }
  const std::vector<std::string>& opened() const { return opened_; }

  bool online = true;
  std::string language;

 private:
  std::unique_ptr<AppServices> device_;
  std::vector<std::string> opened_;
};

}  // namespace tessoro::platform
