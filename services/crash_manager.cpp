/*
 * Starts the engine's crash reporting with the application ID from the settings, or logs a warning
 * and leaves it alone when the ID is empty. The uncaught exception handler is enabled last, after
 * Initialize has received the ID.
 */
#include "services/crash_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/crash_reporting.h"
#include "services/service_settings.h"

void CrashManager::GameSetup() {
  PersistentSingleton::GameSetup();
  const std::string& appId = services::ServiceSettings::Of(engine()).crashReportAppId;
  if (appId.empty()) {
    tessoro::platform::log::Warn("crash reporting stays off: no application ID is set");
    return;
  }
  tessoro::platform::CrashReporting& reporting = engine().crashes();
  reporting.SetDebugMode(false);
  reporting.Initialize(appId);
  reporting.EnableUncaughtExceptionHandler();
}
