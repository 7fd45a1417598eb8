// The settings screen's feedback mail and store page, and a completed
// purchase the store does not know, on the real game run headless.
#include <memory>
#include <string>
#include <vector>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/app/application.h"
#include "platform/app/null_app_services.h"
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
                                                                 services::ServiceSettings::Of(Engine()).feedbackAddress}));
  EXPECT_EQ(services::ServiceSettings::Of(Engine()).feedbackAddress, "feedback@tessoro.example") << "the shipped setting";
}

TEST_F(FeedbackAndStore, TheStorePageIsThePrefixAndThenTheIdentifier) {
  EXPECT_EQ(Common::Rate::RateViewAddress(Engine()),
            services::ServiceSettings::Of(Engine()).storePageAddress + tessoro::platform::ApplicationInfo{}.identifier);
  EXPECT_EQ(Common::Rate::RateViewAddress(Engine()), "https://play.google.com/store/apps/details?id=com.tessoro.block");
}

// A headless run opens no program for a link: the store page and the mail
// are recorded as the desktop's opener would take them.
TEST_F(FeedbackAndStore, AHeadlessRunRecordsLinksAndStartsNoProgram) {
  // An opener on PATH that leaves a mark if anything starts it.
  tessoro::platform::testing::ScratchDir bin;
  const std::filesystem::path mark = bin.path() / "started";
  tessoro::platform::testing::WriteFile(bin.path() / "xdg-open", "#!/bin/sh\ntouch '" + mark.string() + "'\n");
  std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);

  auto* urls = dynamic_cast<tessoro::platform::NullAppServices*>(&Engine().app().device());
  ASSERT_NE(urls, nullptr);
  Cmd("press UIBeginViewSettingsAction");
  Cmd("press SettingsViewRateAction");
  Cmd("press SettingsViewFeedbackAction");
  ASSERT_EQ(urls->opened().size(), 2u);
  EXPECT_EQ(urls->opened()[0], Common::Rate::RateViewAddress(Engine()));
  EXPECT_TRUE(urls->opened()[1].starts_with("mailto:feedback@tessoro.example?subject=Feedback&body=")) << urls->opened()[1];
  EXPECT_EQ(State()["labels"].value("Note/Text", ""), "") << "a recorded link counts as opened";
  // A child, had one been started, would have left its mark by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(std::filesystem::exists(mark));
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
