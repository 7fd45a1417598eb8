// The crash manager; crash reporting is switched on with the services step.
#pragma once

#include "platform/core/singleton.h"

class CrashManager : public tessoro::platform::PersistentSingleton<CrashManager> {};
