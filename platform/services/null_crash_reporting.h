// Crash capture that captures nothing: no handler is installed and no file
// is read or written. For tests and runs that must leave the process's
// signal handlers alone; it records only what it was asked.
#pragma once

#include <string>

#include "platform/services/crash_reporting.h"

namespace tessoro::platform {

class NullCrashReporting : public CrashReporting {
 public:
  void SetDebugMode(bool on) override { debug = on; }
  void Initialize(const std::string& id) override { appId = id; }
  void EnableUncaughtExceptionHandler() override { armed = true; }

  bool debug = false;
  std::string appId;
  bool armed = false;
};

}  // namespace tessoro::platform
