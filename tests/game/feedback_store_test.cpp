// The settings screen's feedback mail and store page, and a completed
// purchase the store does not know, on the real game run headless.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/activity_bridge.h"
#include "tests/game/console_fixture.h"
#include "services/feedback.h"
#include "services/purchaser.h"
#include "services/service_settings.h"

namespace {

using tessoro::platform::testing::LogCapture;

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

class FeedbackAndStore : public tessoro_test::ConsoleFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }
};

TEST_F(FeedbackAndStore, FeedbackMailsTheAppNameAndVersionToTheFeedbackAddress) {
  std::vector<BridgeCall> calls;
  Engine().SetActivity(std::make_unique<RecordingBridge>(&calls));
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
  tessoro::platform::Object* o = Find("Purchaser");
  auto* purchaser = o ? o->GetComponent<Common::Purchaser>() : nullptr;
  ASSERT_NE(purchaser, nullptr);
  const int coins = Coins();
  TakeBusiness();  // the sales so far
  LogCapture logs;
  tessoro::platform::Product stranger;
  stranger.id = "com.example.elsewhere";
  EXPECT_TRUE(purchaser->ProcessPurchase(stranger));
  EXPECT_EQ(Coins(), coins);
  EXPECT_TRUE(TakeBusiness().empty());
  EXPECT_EQ(Engine().store().GetInt("remove_ad", 0), 0);
  EXPECT_EQ(Engine().store().GetInt("double_coins", 0), 0);
  bool logged = false;
  for (const auto& t : logs.Texts())
    logged = logged || t == "ProcessPurchase: FAIL. Unrecognized product: 'com.example.elsewhere'";
  EXPECT_TRUE(logged);
}

}  // namespace
