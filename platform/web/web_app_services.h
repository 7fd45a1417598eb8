// The browser's application services: a link opens in a new tab (a mail
// address through the page's own location, which hands it to the mail
// program without leaving a blank tab), online is navigator.onLine, and the
// language is the first of navigator.languages. A tab opened outside a
// gesture's few seconds of grace is refused by the popup blocker: that is
// logged and answered false. It does not: know whether a link was shown,
// or tell a captive portal from the internet (onLine only says a network
// is there).
#pragma once

#include <string>
#include <string_view>

#include "platform/app/app_services.h"

namespace tessoro::platform {

class WebAppServices : public AppServices {
 public:
  bool OpenUrl(std::string_view url) override;
  bool Online() override;
  std::string SystemLanguage() override;
  const char* PlatformName() override { return "WebGLPlayer"; }
};

}  // namespace tessoro::platform
