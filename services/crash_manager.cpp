#include "services/crash_manager.h"

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "services/build_settings.h"

void CrashManager::GameSetup() {
  PersistentSingleton::GameSetup();
  reporting_ = std::make_unique<tessoro::platform::LocalCrashReporting>(engine().config().dataDir / "crashes",
                                                                       tessoro::platform::ApplicationInfo{}.version);
  reporting_->SetDebugMode(false);
  reporting_->Initialize(services::kCrashReportAppId);
  reporting_->EnableUncaughtExceptionHandler();
}
