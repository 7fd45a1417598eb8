/*
 * Sells the game's products and keeps the buy buttons in step with what is owned. Start hands the
 * catalogue to the purchasing service, which answers through OnInitialized with the two handles
 * that purchases and restores need. The Buy methods only start a purchase; the grant is made when
 * the service calls ProcessPurchase. That writes to the settings store, which PurchaseBtnEnable
 * polls in every Update, so the two classes share ownership through the store's keys and not
 * through calls.
 */
#include "services/purchaser.h"

#include <cmath>

#include "board/macros.h"
#include "board/saturating_int.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/analytics_manager.h"

using namespace tessoro::platform;

namespace Common {


namespace {
// Without an analytics manager the event is dropped and the purchase goes on.
void Event(const std::string& name) {
  if (AnalyticsManager* a = AnalyticsManager::Instance()) a->LogCustom(name);
}
}  // namespace

void Purchaser::Bind(Fields& f) {
  service_ = f.ObjectAt("service");
  if (service_ && !service_->GetComponent<PurchasingService>()) f.Error("service", "the object carries no purchasing service");
  // The current value is the fallback, so a scene that leaves the field out keeps the default from
  // the header.
  kProductNameAppleSubscription = f.StringOr("appleSubscriptionId", kProductNameAppleSubscription);
  kProductNameGooglePlaySubscription = f.StringOr("googlePlaySubscriptionId", kProductNameGooglePlaySubscription);
}

// The handles are raw pointers that live only as long as the service's object, so service_ is
// tested with them: once that object is gone, this turns false and the handles must not be used.
bool Purchaser::IsIAPAvailable() const { return m_StoreController && m_StoreExtensionProvider && service_; }
bool Purchaser::IsInitialized() const { return IsIAPAvailable(); }

void Purchaser::Start() {
  if (!m_StoreController) InitializePurchasing();
}

void Purchaser::OnDestroy() {}

// Does nothing when already initialised or when no service is bound. The handles are not set on
// return; they come with OnInitialized.
void Purchaser::InitializePurchasing() {
  if (IsInitialized()) return;
  Object* so = service_.get();
  auto* service = so ? so->GetComponent<PurchasingService>() : nullptr;
  if (!service) return;
  // Only products registered here can be expected from WithID later. A new product needs an entry
  // here and, if it grants something, a row in ProcessPurchase's table.
  std::vector<CatalogEntry> catalogue = {
      {kProductIDConsumable, ProductType::Consumable, {}},
      {kProductIDNonConsumable, ProductType::NonConsumable, {}},
      {kProductIDSubscription, ProductType::Subscription,
       {{"AppleAppStore", kProductNameAppleSubscription}, {"GooglePlay", kProductNameGooglePlaySubscription}}},
      {kProductIDRemoveAd, ProductType::NonConsumable, {}},
      {kProductIDDoubleCoin, ProductType::NonConsumable, {}},
      {kProductIDSPackCoins, ProductType::Consumable, {}},
      {kProductIDMPackCoins, ProductType::Consumable, {}},
      {kProductIDLPackCoins, ProductType::Consumable, {}},
  };
  auto self = ref(this);
  // The service gets a raw listener pointer, so the second argument lets it ask whether this
  // component still exists before calling it.
  service->Initialize(this, [self] { return static_cast<bool>(self); }, std::move(catalogue));
}

void Purchaser::OnInitialized(StoreController* controller, ExtensionProvider* extensions) {
  log::Debug("OnInitialized: PASS");
  m_StoreController = controller;
  m_StoreExtensionProvider = extensions;
}

// The handles stay null, so buying and restoring keep ending at their IsInitialized checks.
void Purchaser::OnInitializeFailed(const std::string& reason) {
  log::Debug("OnInitializeFailed InitializationFailureReason:{}", reason);
}

void Purchaser::BuyConsumable() { BuyProductID(kProductIDConsumable); }
void Purchaser::BuyNonConsumable() { BuyProductID(kProductIDNonConsumable); }
void Purchaser::BuySubscription() { BuyProductID(kProductIDSubscription); }
void Purchaser::BuyRemoveAd() {
  Event("BuyRemoveAd");
  BuyProductID(kProductIDRemoveAd);
}
void Purchaser::BuyDoubleCoins() {
  Event("BuyDoubleCoins");
  BuyProductID(kProductIDDoubleCoin);
}
void Purchaser::BuyCoinsSuitOne() {
  Event("BuyCoinsSuitTwo1800");
  BuyProductID(kProductIDSPackCoins);
}
void Purchaser::BuyCoinsSuitTwo() {
  Event("BuyCoinsSuitTwo3400");
  BuyProductID(kProductIDMPackCoins);
}
void Purchaser::BuyCoinsSuitThree() {
  Event("BuyCoinsSuitThree8000");
  BuyProductID(kProductIDLPackCoins);
}

// Ends with a log line and no callback when the store is not ready or the product cannot be
// bought. Nothing is granted here, whatever the outcome.
void Purchaser::BuyProductID(const std::string& productId) {
  if (!IsInitialized()) {
    log::Debug("BuyProductID FAIL. Not initialized.");
    return;
  }
  const Product* p = m_StoreController->WithID(productId);
  if (!p || !p->availableToPurchase) {
    log::Debug("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
    return;
  }
  log::Debug("Purchasing product asychronously: '{0}'", p->id);
  m_StoreController->InitiatePurchase(*p);
}

// Gives the same number for the same ID on every run, which the comparison with the saved receipt
// depends on. Changing the hash would make a purchase still pending from before the change look
// new.
int32_t Purchaser::ReceiptOf(const std::string& transactionId) {
  if (transactionId.empty()) return 0;
  // FNV-1a: the settings store keeps integers only, and one receipt needs
  // to tell the last grant from any other purchase, not to be reversible.
  uint32_t h = 2166136261u;
  for (unsigned char c : transactionId) h = (h ^ c) * 16777619u;
  // The upper half of the hash range becomes negative, which is a valid receipt: "a" hashes to
  // 3826002220 and is kept as -468965076.
  const auto v = static_cast<int32_t>(h);
  // 0 is reserved for "no receipt", so a hash that happens to be 0 is moved to 1.
  return v == 0 ? 1 : v;
}

int64_t Purchaser::PriceInMinorUnits(double localizedPrice) {
  // A price arrives as a binary double: 9.95 × 100 is 994.999…, which is 995
  // cents, not 994. A product that is a whole number of cents up to that
  // noise counts as it; anything else (1.999 → 199.9) is truncated.
  const double cents = localizedPrice * 100;
  const double nearest = std::round(cents);
  // For example, 4.35 × 100 falls short of 435 by far less than 1e-6, so the rounded 435 is taken.
  return static_cast<int64_t>(std::fabs(cents - nearest) < 1e-6 ? nearest : std::trunc(cents));
}

// Returns true when the purchase is finished with and false to leave it pending. False is returned
// only when a grant could not be saved.
bool Purchaser::ProcessPurchase(const Product& purchase) {
  const std::string& id = purchase.id;
  SettingsStore& store = engine().store();
  struct Grant {
    const std::string* id;
    const char* itemName;
    const char* itemType;
    int coins;  // 0: a switch instead
    const char* key;
  };
  // A row with a key is a switch that is set to 1; a row without one adds its coins to the
  // balance.
  const Grant grants[] = {
      {&kProductIDRemoveAd, "Remove ads", "NonConsumable", 0, Macros::kUserSettingsRemovedAd},
      {&kProductIDDoubleCoin, "Double coins", "NonConsumable", 0, Macros::kUserSettingsDoubleCoins},
      {&kProductIDSPackCoins, "1800coins", "Consumable", 1800, nullptr},
      {&kProductIDMPackCoins, "3400coins", "Consumable", 3400, nullptr},
      {&kProductIDLPackCoins, "8000coins", "Consumable", 8000, nullptr},
  };
  // These three are finished without changing any setting.
  if (id == kProductIDConsumable || id == kProductIDNonConsumable || id == kProductIDSubscription) {
    log::Debug("ProcessPurchase: PASS. Product: '{0}'", id);
    return true;
  }
  for (const Grant& g : grants) {
    if (id != *g.id) continue;
    log::Debug("ProcessPurchase: PASS. Product: '{0}'", id);
    // A purchase delivered again after a kill between its grant and the
    // store's hearing of it: granted already, so only finished now.
    const int32_t receipt = ReceiptOf(purchase.transactionID);
    // The test for 0 matters: a purchase without a transaction ID would otherwise match the
    // default 0 of a fresh store and be finished with nothing granted. Only the latest receipt is
    // kept, so only a repeat of the latest grant is recognised.
    if (receipt != 0 && store.GetInt(kLastGrantedPurchase, 0) == receipt) {
      log::Info("ProcessPurchase: '{0}' ({1}) was granted before; finishing it", id, purchase.transactionID);
      return true;
    }
    const char* key = g.key ? g.key : Macros::kUserSettingsCoins;
    // Both old values are read before anything is written, as the undo below needs them.
    const int32_t was = store.GetInt(key, 0);
    const int32_t receiptWas = store.GetInt(kLastGrantedPurchase, 0);
    // A balance of 500 becomes 2300 with the 1800 pack. A switch is set, not added to, so granting
    // it again changes nothing.
    store.SetInt(key, g.key ? 1 : tessoro::board::SatAdd(was, g.coins));
    // The grant and its receipt reach the disk in one save, or the purchase
    // stays pending and the store delivers it again.
    if (receipt != 0) store.SetInt(kLastGrantedPurchase, receipt);
    if (!store.Save()) {
      // Undone in memory too, so that no later save commits a grant whose
      // receipt a newer purchase may have replaced by then.
      store.SetInt(key, was);
      // If there was no receipt, this only writes back the value already there.
      store.SetInt(kLastGrantedPurchase, receiptWas);
      log::Error("ProcessPurchase: the grant of '{0}' could not be saved; the purchase stays pending", id);
      return false;
    }
    // Reported after the save, so a failed grant is never logged as a purchase. The price comes
    // from the store's own product; if that cannot be found, the grant stands and only the event
    // is left out.
    const Product* p = m_StoreController ? m_StoreController->WithID(id) : nullptr;
    if (AnalyticsManager* a = AnalyticsManager::Instance(); a && p)
      a->LogPurchase(static_cast<double>(PriceInMinorUnits(p->localizedPrice)), p->isoCurrencyCode, true, g.itemName,
                     g.itemType, id);
    return true;
  }
  log::Debug("ProcessPurchase: FAIL. Unrecognized product: '{0}'", id);
  return true;
}

void Purchaser::OnPurchaseFailed(const Product& product, const std::string& reason) {
  log::Debug("OnPurchaseFailed: FAIL. Product: '{0}', PurchaseFailureReason: {1}", product.storeSpecificId, reason);
}

// Either hands the restore to the Apple extension or calls onRestoreUnavailable, so the player can
// be told when nothing will happen.
void Purchaser::RestorePurchases() {
  if (!IsInitialized()) {
    log::Debug("RestorePurchases FAIL. Not initialized.");
    if (onRestoreUnavailable) onRestoreUnavailable();
    return;
  }
  if (AppleExtensions* apple = m_StoreExtensionProvider->Apple()) {
    log::Debug("RestorePurchases started ...");
    // The callback captures nothing, so it may run after this component is gone.
    apple->RestoreTransactions([](bool result) {
      log::Debug("RestorePurchases continuing: {}. If no further messages, no purchases available to restore.",
                 result ? "True" : "False");
    });
    return;
  }
  log::Debug("RestorePurchases FAIL. Not supported on this platform. Current = {}", engine().app().PlatformName());
  if (onRestoreUnavailable) onRestoreUnavailable();
}

namespace {
// Wraps a member function without arguments as a table handler and ignores the int. The cast is
// unchecked, so the component passed in must be a Purchaser.
template <void (Purchaser::*M)()>
Handler H() {
  return [](Component& c, int) { (static_cast<Purchaser&>(c).*M)(); };
}
}  // namespace

const HandlerTable* Purchaser::Handlers() const {
  // Built once and shared by all instances, which works because the handlers hold no instance. The
  // strings are the names handlers are looked up by, so renaming a method must not change them.
  static const HandlerTable t = {
      {"BuyRemoveAd", H<&Purchaser::BuyRemoveAd>()},           {"BuyDoubleCoins", H<&Purchaser::BuyDoubleCoins>()},
      {"BuyCoinsSuitOne", H<&Purchaser::BuyCoinsSuitOne>()},   {"BuyCoinsSuitTwo", H<&Purchaser::BuyCoinsSuitTwo>()},
      {"BuyCoinsSuitThree", H<&Purchaser::BuyCoinsSuitThree>()}, {"RestorePurchases", H<&Purchaser::RestorePurchases>()},
      {"BuyConsumable", H<&Purchaser::BuyConsumable>()},       {"BuyNonConsumable", H<&Purchaser::BuyNonConsumable>()},
      {"BuySubscription", H<&Purchaser::BuySubscription>()},
  };
  return &t;
}

}  // namespace Common

void PurchaseBtnEnable::Bind(Fields& f) {
  enableText = f.StringOr("enableText", "");
  purchaser = f.ComponentAt<Common::Purchaser>("purchaser", false);
  const int t = f.IntOr("purchaseType", 0);
  // The number is not checked against the enum; Update leaves a button of any other type alone.
  type = static_cast<PurchaseBtnType>(t);
}

void PurchaseBtnEnable::Start() {
  if (auto* b = object().GetComponent<Button>()) button = b->ref(b);
  // The label is the child named "Text". Either ref may stay empty, and Update checks both before
  // use.
  if (Object* child = object().Find("Text"))
    if (auto* t = child->GetComponent<Text>()) text = t->ref(t);
}

void PurchaseBtnEnable::Update() {
  SettingsStore& store = engine().store();
  Button* b = button.get();
  Text* t = text.get();
  // Consumables are never owned, so their button can be used again after each purchase.
  const bool owned =
      (type == PurchaseBtnType::PurchaseBtnTypeRemoveAd && store.GetInt(Common::Macros::kUserSettingsRemovedAd, 0) == 1) ||
      (type == PurchaseBtnType::PurchaseBtnTypeDoubleCoins && store.GetInt(Common::Macros::kUserSettingsDoubleCoins, 0) == 1);
  if (owned) {
    if (b) b->SetInteractable(false);
    // The product's own name stays on the button, marked as owned.
    if (t) t->SetText(Localization::Format("QMX.Store.Purchased", {Localization::Format(enableText)}));
    // Returning here keeps an owned product's button disabled whether or not the store can be
    // reached.
    return;
  }
  if (type != PurchaseBtnType::PurchaseBtnTypeConsumeItem && type != PurchaseBtnType::PurchaseBtnTypeRemoveAd &&
      type != PurchaseBtnType::PurchaseBtnTypeDoubleCoins)
    return;
  // Reachability reads the kernel's route table; once a second is plenty.
  const double now = engine().clock().realTime;
  // The first call always checks, as checkedAt_ starts at -1. After a check at 10.0 the next comes
  // at 11.0 or later, or at once if the clock has gone back.
  if (checkedAt_ < 0 || now - checkedAt_ >= 1.0 || now < checkedAt_) {
    reachable_ = engine().app().Online();
    checkedAt_ = now;
  }
  const Common::Purchaser* p = purchaser.get();
  // Needs both the network and an initialised store; the button recovers by itself in a later
  // Update once both are there.
  if (reachable_ && p && p->IsIAPAvailable()) {
    if (t) t->SetText(Localization::Format(enableText));
    if (b) b->SetInteractable(true);
  } else {
    if (b) b->SetInteractable(false);
    if (t) t->SetText(Localization::Format("QMX.Unable"));
  }
}
