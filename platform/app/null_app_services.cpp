/*
 * Applies the same address check as the desktop's OpenURL, then keeps a copy of each accepted
 * address in opened_ instead of starting a program.
 */
#include "platform/app/null_app_services.h"

#include "platform/app/application.h"
#include "platform/core/log.h"

namespace tessoro::platform {

bool NullAppServices::OpenUrl(std::string_view url) {
  if (!IsOpenableURL(url)) {
    log::Warn("app: not opening an address that is not http, https or mailto");
    return false;
  }
  log::Info("app: {} would open here (recorded: a headless run starts no program)", url);
  opened_.emplace_back(url);
  return true;
}

}  // namespace tessoro::platform
