/*
 * Sends feedback mail through the engine's activity bridge and opens the store page through the
 * application. Both take their address from outside the code, and an empty one ends the call with
 * a warning and false.
 */
#include "services/feedback.h"

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/activity_bridge.h"
#include "services/service_settings.h"

namespace Common {

bool Feedback::SendEmail(tessoro::platform::Engine& engine, const std::string& subject, const std::string& body,
                         const std::string& to) {
  if (to.empty()) {
    tessoro::platform::log::Warn("feedback: no feedback address is set; nothing is sent");
    return false;
  }
  // True here is the activity's own answer to the call.
  return engine.activity().Call("sendEmail", {subject, body, to});
}

std::string Rate::RateViewAddress(tessoro::platform::Engine& engine) {
  const std::string& prefix = services::ServiceSettings::Of(engine).storePageAddress;
  // An empty prefix gives an empty address, not a bare identifier, because OpenRateView takes
  // empty to mean that nothing is set.
  return prefix.empty() ? std::string() : prefix + tessoro::platform::ApplicationInfo{}.identifier;
}

bool Rate::OpenRateView(tessoro::platform::Engine& engine) {
  const std::string address = RateViewAddress(engine);
  if (address.empty()) {
    tessoro::platform::log::Warn("rate: no store-page address is set; nothing is opened");
    return false;
  }
  tessoro::platform::log::Debug("open rate view {}", address);
  const bool opened = engine.app().OpenUrl(address);
  tessoro::platform::log::Debug("open rate view {}", address);
  return opened;
}

}  // namespace Common
