// The crash manager: switches the engine's crash capture on when it is set up.
#pragma once

#include "platform/core/singleton.h"

class CrashManager : public tessoro::platform::PersistentSingleton<CrashManager> {
 protected:
  void GameSetup() override;
};
