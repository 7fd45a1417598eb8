#include "services/crash_manager.h"

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "services/service_settings.h"

void CrashManager::GameSetup() {
  PersistentSingleton::GameSetup();
  reporting_ = std::make_unique<tessoro::platform::LocalCrashReporting>(engine().config().dataDir / "crashes",
                                                                       tessoro::platform::ApplicationInfo{}.version);
  const std::string& appId = services::ServiceSettings::Get().crashReportAppId;
  if (appId.empty()) {
    tessoro::platform::log::Warn("crash reporting stays off: no application ID is set");
    return;
  }
  reporting_->SetDebugMode(false);
  reporting_->Initialize(appId);
  reporting_->EnableUncaughtExceptionHandler();
}
