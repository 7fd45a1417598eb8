// The store screen through the purchasing stand-in: coin packs, the two
// owned switches, a cancelled purchase, and a store that is offline — with
// the design and business events each step sends.
#include "console_fixture.h"
#include "platform/app/application.h"
#include "platform/core/scene.h"
#include "services/purchaser.h"

namespace tessoro_test {
namespace {

const char* const kBuyLabels[] = {"RemoveAdBtn", "DoubleCoinsBtn", "CoinsSBtn", "CoinsMBtn", "CoinsLBtn"};

class StoreFixture : public ConsoleFixture {
 protected:
  void OpenStore() {
    Press("UIBeginViewShopAction");
    Advance(1);  // the store answers its initialisation
    ASSERT_TRUE(Screen("shopView"));
  }
  // Buys through the stand-in's dialog and waits for the grant.
  void Buy(const std::string& button) {
    Press(button);
    ASSERT_EQ(State()["purchase"], "confirm");
    Press("PurchaseBuy");
    Advance(0.5);
    const json done = State();
    ASSERT_EQ(done["purchase"], "done");
    for (const auto& [name, text] : done["labels"].items())
      EXPECT_NE(text, "Confirm Purchase") << name << ": the answer is not headed as a question";
    Press("PurchaseDone");
    ASSERT_EQ(State()["purchase"], "none");
  }
  Common::Purchaser* Purchaser() {
    tessoro::platform::Object* o = Find("Purchaser");
    return o ? o->GetComponent<Common::Purchaser>() : nullptr;
  }
};

// ---------------------------------------------------------------- coin packs

struct Pack {
  const char* button;
  const char* event;
  int coins;
  const char* business;
};

const Pack kPacks[] = {
    {"BuyCoinsSuitOne", "BuyCoinsSuitTwo1800", 1800, "USD:99:Consumable:com.plimsoft.tessoro.coins_s_pack:1800coins"},
    {"BuyCoinsSuitTwo", "BuyCoinsSuitTwo3400", 3400, "USD:199:Consumable:com.plimsoft.tessoro.coins_m_pack:3400coins"},
    {"BuyCoinsSuitThree", "BuyCoinsSuitThree8000", 8000,
     "USD:399:Consumable:com.plimsoft.tessoro.coins_l_pack:8000coins"},
};

class ServicesStorePacks : public StoreFixture, public ::testing::WithParamInterface<int> {};

// Bought coins are added unchanged, bought doubling or not, every time.
TEST_P(ServicesStorePacks, EachPackAddsExactlyItsCoins) {
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"double_coins", GetParam()}}}));
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  for (int round = 0; round < 2; ++round)
    for (const Pack& p : kPacks) {
      SCOPED_TRACE(std::string(p.button) + " round " + std::to_string(round));
      const int before = Coins();
      Drain();
      ASSERT_NO_FATAL_FAILURE(Buy(p.button));
      EXPECT_EQ(Coins() - before, p.coins);
      EXPECT_EQ(Stored("coins"), before + p.coins);
      EXPECT_EQ(TakeEvents(), Strings{p.event});
      EXPECT_EQ(TakeBusiness(), Strings{p.business});
      EXPECT_FALSE(Has(TakeSounds(), "COIN_IN")) << "bought coins make no sound";
    }
  EXPECT_EQ(Stored("double_coins"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Services, ServicesStorePacks, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "DoubleCoins" : "Plain"; });

// ---------------------------------------------------------------- owned switches

struct Switch {
  const char* name;
  const char* owned;  // the button's label once bought
  const char* button;
  const char* label;  // the button's object
  const char* key;
  const char* event;
  const char* business;
};
void PrintTo(const Switch& c, std::ostream* os) { *os << c.name; }

class ServicesStoreSwitches : public StoreFixture, public ::testing::WithParamInterface<Switch> {
 protected:
  ServicesStoreSwitches() { filesOnDisk_ = true; }
};

// Buying a switch sets its key, and from then on the button reads
// its product's name marked as owned and cannot be pressed — also in a later run with the store
// offline.
TEST_P(ServicesStoreSwitches, BuyingSetsTheKeyAndRetiresTheButton) {
  const Switch& s = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  const int coins = Coins();
  EXPECT_EQ(Stored(s.key), 0);
  EXPECT_NE(Label(s.label, "Text"), s.owned);
  Drain();
  ASSERT_NO_FATAL_FAILURE(Buy(s.button));
  EXPECT_EQ(Stored(s.key), 1);
  EXPECT_EQ(TakeEvents(), Strings{s.event});
  EXPECT_EQ(TakeBusiness(), Strings{s.business});
  EXPECT_EQ(Coins(), coins);
  Cmd("frames 2");
  EXPECT_EQ(Label(s.label, "Text"), s.owned);
  EXPECT_FALSE(Raw(std::string("press ") + s.button).value("ok", true)) << "an owned switch cannot be bought again";

  Stop();
  EXPECT_EQ(json::parse(ReadFile(SettingsFile())).value(s.key, -1), 1);
  ASSERT_NO_FATAL_FAILURE(Start());
  Cmd("iap init fail");
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  EXPECT_EQ(Label(s.label, "Text"), s.owned);
  EXPECT_EQ(Label("CoinsSBtn", "Text"), "Unavailable");
}

INSTANTIATE_TEST_SUITE_P(
    Services, ServicesStoreSwitches,
    ::testing::Values(Switch{"RemoveAds", "Remove Ads · Owned", "BuyRemoveAd", "RemoveAdBtn", "remove_ad", "BuyRemoveAd",
                             "USD:199:NonConsumable:com.plimsoft.tessoro.removead:Remove ads"},
                      Switch{"DoubleCoins", "Double Coins · Owned", "BuyDoubleCoins", "DoubleCoinsBtn", "double_coins", "BuyDoubleCoins",
                             "USD:299:NonConsumable:com.plimsoft.tessoro.double_coins:Double coins"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- nothing bought

using ServicesStore = StoreFixture;

TEST_F(ServicesStore, CancellingChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  const std::string settings = ReadFile(SettingsFile());
  const int coins = Coins();
  Drain();
  Press("BuyCoinsSuitThree");
  ASSERT_EQ(State()["purchase"], "confirm");
  Press("PurchaseCancel");
  EXPECT_EQ(State()["purchase"], "none");
  Advance(1);
  EXPECT_EQ(Coins(), coins);
  EXPECT_EQ(TakeEvents(), Strings{"BuyCoinsSuitThree8000"}) << "the request is still reported";
  EXPECT_TRUE(TakeBusiness().empty());
  EXPECT_EQ(Stored("remove_ad"), 0);
  EXPECT_EQ(Stored("double_coins"), 0);
  EXPECT_EQ(ReadFile(SettingsFile()), settings);
}

// A store that never came up: every buy button reads "Unavailable" and is
// disabled; the buy operation itself still reports the request, and nothing
// else happens.
TEST_F(ServicesStore, OfflineFromLaunchShowsUnavailable) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Cmd("iap init fail");  // before the store's first answer
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  for (const char* b : kBuyLabels) EXPECT_EQ(Label(b, "Text"), "Unavailable") << b;
  for (const char* b : {"BuyRemoveAd", "BuyDoubleCoins", "BuyCoinsSuitOne", "BuyCoinsSuitTwo", "BuyCoinsSuitThree"})
    EXPECT_FALSE(Raw(std::string("press ") + b).value("ok", true)) << b << " should be disabled";

  Common::Purchaser* p = Purchaser();
  ASSERT_NE(p, nullptr);
  const int coins = Coins();
  Drain();
  p->BuyRemoveAd();
  p->BuyCoinsSuitOne();
  Advance(1);
  EXPECT_EQ(TakeEvents(), (Strings{"BuyRemoveAd", "BuyCoinsSuitTwo1800"}));
  EXPECT_EQ(State()["purchase"], "none") << "no purchase starts";
  EXPECT_TRUE(TakeBusiness().empty());
  EXPECT_EQ(Coins(), coins);
  EXPECT_EQ(Stored("remove_ad"), 0);
  Stop();
  EXPECT_NE(LogText().find("BuyProductID FAIL. Not initialized."), std::string::npos);
}

// A device without a network: the buy buttons wait, and come back with it.
TEST_F(ServicesStore, AnOfflineDeviceDisablesTheBuyButtonsUntilItIsOnline) {
  ASSERT_NO_FATAL_FAILURE(Start({.online = false}));
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  for (const char* b : kBuyLabels) EXPECT_EQ(Label(b, "Text"), "Unavailable") << b;
  EXPECT_FALSE(Raw("press BuyCoinsSuitOne").value("ok", true)) << "disabled while offline";
  Cmd("network online");
  Advance(1.2);  // reachability is looked at once a second
  for (const char* b : kBuyLabels) EXPECT_NE(Label(b, "Text"), "Unavailable") << b;
  Press("BuyCoinsSuitOne");
  EXPECT_EQ(State()["purchase"], "confirm");
}

// The store went away after it came up: the purchase is tried and fails.
TEST_F(ServicesStore, OfflineAfterLaunchFailsThePurchase) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  Cmd("iap init fail");
  const int coins = Coins();
  Drain();
  Press("BuyCoinsSuitOne");
  Press("PurchaseBuy");
  Advance(1);
  EXPECT_EQ(Coins(), coins);
  EXPECT_EQ(TakeEvents(), Strings{"BuyCoinsSuitTwo1800"});
  EXPECT_TRUE(TakeBusiness().empty());
  Press("PurchaseDone");
  Stop();
  EXPECT_NE(LogText().find("OnPurchaseFailed: FAIL. Product: 'com.plimsoft.tessoro.coins_s_pack'"), std::string::npos);
}

TEST_F(ServicesStore, RestoreOnlyLogsThatItIsNotSupported) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  const std::string settings = ReadFile(SettingsFile());
  Drain();
  Press("RestorePurchases");
  Advance(1);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_TRUE(TakeBusiness().empty());
  EXPECT_EQ(ReadFile(SettingsFile()), settings);
  Stop();
  EXPECT_NE(LogText().find("RestorePurchases FAIL. Not supported on this platform. Current = "), std::string::npos);
}

}  // namespace
}  // namespace tessoro_test
