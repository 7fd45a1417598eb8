#include "services/feedback.h"

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/activity_bridge.h"
#include "services/build_settings.h"

namespace Common {

bool Feedback::SendEmail(tessoro::platform::Engine& engine, const std::string& subject, const std::string& body,
                         const std::string& to) {
  return engine.activity().Call("sendEmail", {subject, body, to});
}

std::string Rate::RateViewAddress() {
  return std::string(services::kStorePagePrefix) + tessoro::platform::ApplicationInfo{}.identifier;
}

void Rate::OpenRateView(tessoro::platform::Engine&) {
  const std::string address = RateViewAddress();
  tessoro::platform::log::Debug("open rate view {}", address);
  tessoro::platform::OpenURL(address);
  tessoro::platform::log::Debug("open rate view {}", address);
}

}  // namespace Common
