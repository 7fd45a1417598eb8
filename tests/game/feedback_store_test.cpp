// The settings screen's feedback mail and store page, and a completed
// purchase the store does not know, on the real game run headless.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/service_test_support.h"
#include "app/headless.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/services/activity_bridge.h"
#include "platform/store/settings_store.h"
#include "services/feedback.h"
#include "services/purchaser.h"
#include "services/service_settings.h"

namespace {

using tessoro::platform::testing::LogCapture;
using tessoro::platform::testing::ScratchDir;

struct BridgeCall {
  std::string method;
  std::vector<std::string> args;
};

class RecordingBridge : public tessoro::platform::ActivityBridge {
 public:
  explicit RecordingBridge(std::vector<BridgeCall>* calls) : calls_(calls) {}
  bool Call(std::string_view method, const std::vector<std::string>& args) override {
    calls_->push_back({std::string(method), args});
    return true;
  }

 private:
  std::vector<BridgeCall>* calls_;
};

class FeedbackAndStore : public ::testing::Test {
 protected:
  void SetUp() override {
    Options o;
    o.dataDir = dir_.path();
    o.seed = 3;
    o.seedGiven = true;
    o.systemLanguage = "en-US";
    session_ = std::make_unique<HeadlessSession>(o);
    ASSERT_TRUE(session_->ok()) << session_->error();
  }
  nlohmann::ordered_json Cmd(const std::string& line) {
    auto r = session_->Command(line);
    EXPECT_TRUE(r.value("ok", false)) << line << " -> " << r.dump();
    return r;
  }
  ScratchDir dir_;
  std::unique_ptr<HeadlessSession> session_;
};

TEST_F(FeedbackAndStore, FeedbackMailsTheAppNameAndVersionToTheFeedbackAddress) {
  std::vector<BridgeCall> calls;
  session_->engine().SetActivity(std::make_unique<RecordingBridge>(&calls));
  Cmd("press UIBeginViewSettingsAction");
  Cmd("press SettingsViewFeedbackAction");
  ASSERT_EQ(calls.size(), 1u);
  const tessoro::platform::ApplicationInfo app;
  EXPECT_EQ(calls[0].method, "sendEmail");
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"Feedback", "\n\nAPP NAME:" + app.productName + "\nAPP VERSION:" +
                                                                     app.version,
                                                                 services::ServiceSettings::Get().feedbackAddress}));
  EXPECT_EQ(services::ServiceSettings::Get().feedbackAddress, "feedback@tessoro.example") << "the shipped setting";
}

TEST_F(FeedbackAndStore, TheStorePageIsThePrefixAndThenTheIdentifier) {
  EXPECT_EQ(Common::Rate::RateViewAddress(),
            services::ServiceSettings::Get().storePageAddress + tessoro::platform::ApplicationInfo{}.identifier);
  EXPECT_EQ(Common::Rate::RateViewAddress(), "https://play.google.com/store/apps/details?id=com.tessoro.block");
}

// Reported complete, so the service stops offering it, but nothing is granted.
TEST_F(FeedbackAndStore, APurchaseOutsideTheCatalogueGrantsNothing) {
  Cmd("advance 1");  // the store initialises
  tessoro::platform::Object* o = session_->engine().scene().Find("Purchaser");
  auto* purchaser = o ? o->GetComponent<Common::Purchaser>() : nullptr;
  ASSERT_NE(purchaser, nullptr);
  const int coins = Cmd("state")["coins"].get<int>();  // also takes the business events so far
  LogCapture logs;
  tessoro::platform::Product stranger;
  stranger.id = "com.example.elsewhere";
  EXPECT_TRUE(purchaser->ProcessPurchase(stranger));
  const auto s = Cmd("state");
  EXPECT_EQ(s["coins"].get<int>(), coins);
  EXPECT_TRUE(s["business"].empty()) << s["business"];
  EXPECT_EQ(session_->engine().store().GetInt("remove_ad", 0), 0);
  EXPECT_EQ(session_->engine().store().GetInt("double_coins", 0), 0);
  bool logged = false;
  for (const auto& t : logs.Texts())
    logged = logged || t == "ProcessPurchase: FAIL. Unrecognized product: 'com.example.elsewhere'";
  EXPECT_TRUE(logged);
}

}  // namespace
