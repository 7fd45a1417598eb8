#pragma once
// Application services: identity, and the device's services (links,
// network, system language) with the stand-ins a console or a test puts in
// place of what the device reports. The engine owns one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app/app_services.h"

#ifndef TESSORO_VERSION
#error "TESSORO_VERSION must be defined by the build (see platform/CMakeLists.txt)"
#endif

namespace tessoro::platform {

struct ApplicationInfo {
  std::string identifier = "com.tessoro.block";
  std::string productName = "Tessoro Block";
  std::string version = TESSORO_VERSION;
};

// "zh_CN.UTF-8" -> "zh-CN", "zh_Hans_CN" -> "zh-Hans-CN", "en" -> "en";
// "C", "POSIX", "" and anything that does not start with a 2-3 letter
// language code -> "".
std::string NormalizeLocaleTag(std::string_view tag);

// Whether an opener accepts the address: http://, https:// or mailto: (any
// case) followed by something, with no spaces or control characters.
bool IsOpenableURL(std::string_view url);

// The device's services, and what stands in for them.
class Application : public AppServices {
 public:
  explicit Application(std::unique_ptr<AppServices> device) : device_(std::move(device)) {}
  bool OpenUrl(std::string_view url) override { return device_->OpenUrl(url); }
  bool Online() override { return online_ ? *online_ : device_->Online(); }
  std::string SystemLanguage() override { return language_ ? *language_ : device_->SystemLanguage(); }
  const char* PlatformName() override { return device_->PlatformName(); }

  AppServices& device() { return *device_; }
  void SetDevice(std::unique_ptr<AppServices> device) { device_ = std::move(device); }
  // The device, for a stand-in to wrap; SetDevice must follow.
  std::unique_ptr<AppServices> ReleaseDevice() { return std::move(device_); }
  // Stand-ins for what the device reports (nullopt, "": the device's).
  void OverrideOnline(std::optional<bool> online) { online_ = online; }
  void OverrideSystemLanguage(std::string tag);

 private:
  std::unique_ptr<AppServices> device_;
  std::optional<bool> online_;
  std::optional<std::string> language_;
};

}  // namespace tessoro::platform
