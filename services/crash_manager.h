// The crash manager: switches crash reporting on when it is set up.
#pragma once

#include <memory>

#include "platform/core/singleton.h"
#include "platform/services/crash_reporting.h"

class CrashManager : public tessoro::platform::PersistentSingleton<CrashManager> {
 protected:
  void GameSetup() override;

 private:
  std::unique_ptr<tessoro::platform::CrashReporting> reporting_;
};
