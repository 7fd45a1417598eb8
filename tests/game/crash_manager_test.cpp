// The crash manager arms the engine's crash capture, on a capture that
// installs nothing, so no handler of this process is touched.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../platform/service_test_support.h"
#include "platform/core/engine.h"
#include "platform/services/null_crash_reporting.h"
#include "services/crash_manager.h"
#include "services/service_settings.h"

namespace {

TEST(CrashManager, ArmsTheEnginesCaptureWithTheAppIdAndStaysOffWithoutOne) {
  struct Case {
    const char* what;
    std::string appId;
    bool armed;
  };
  // Unarmed first: the armed case then also shows that each engine's
  // manager sets itself up afresh.
  const Case cases[] = {{"none set", "", false}, {"an application ID set", "0123456789", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tessoro::platform::testing::ScratchDir dir;
    tessoro::platform::EngineConfig config;
    config.assetDir = TESSORO_ASSET_DIR;
    config.dataDir = dir.path();
    tessoro::platform::Engine engine(config);
    auto capture = std::make_unique<tessoro::platform::NullCrashReporting>();
    const tessoro::platform::NullCrashReporting& seen = *capture;
    engine.SetCrashReporting(std::move(capture));
    services::ServiceSettings::Of(engine).crashReportAppId = c.appId;

    tessoro::platform::Object& o = engine.scene().CreateObject("CrashManager");
    o.AddComponent<CrashManager>();
    EXPECT_EQ(seen.armed, c.armed);
    EXPECT_EQ(seen.appId, c.armed ? c.appId : "");
    EXPECT_FALSE(seen.debug);
    engine.scene().Destroy(&o);
    engine.scene().FlushDestroyed(0);
  }
}

}  // namespace
