// The store: registers the product catalogue with the purchasing service,
// starts purchases and grants what was bought; and the buy buttons' state.
#pragma once

#include <functional>
#include <cstdint>
#include <string>

#include "platform/core/object.h"
#include "platform/services/purchasing.h"

namespace tessoro::platform {
class Button;
class Text;
}  // namespace tessoro::platform

namespace Common {

class Purchaser : public tessoro::platform::Component, public tessoro::platform::StoreListener {
 public:
  // The service's handles once it has initialised; they live as long as its object.
  tessoro::platform::StoreController* m_StoreController = nullptr;
  tessoro::platform::ExtensionProvider* m_StoreExtensionProvider = nullptr;
  static inline const std::string kProductIDConsumable = "consumable";
  static inline const std::string kProductIDNonConsumable = "nonconsumable";
  static inline const std::string kProductIDSubscription = "subscription";
  std::string kProductNameAppleSubscription = "com.tessoro.block.subscription.apple";
  std::string kProductNameGooglePlaySubscription = "com.tessoro.block.subscription.google";
  std::string kProductIDRemoveAd = "com.plimsoft.tessoro.removead";
  std::string kProductIDDoubleCoin = "com.plimsoft.tessoro.double_coins";
  std::string kProductIDSPackCoins = "com.plimsoft.tessoro.coins_s_pack";
  std::string kProductIDMPackCoins = "com.plimsoft.tessoro.coins_m_pack";
  std::string kProductIDLPackCoins = "com.plimsoft.tessoro.coins_l_pack";

  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void OnDestroy() override;
  const tessoro::platform::HandlerTable* Handlers() const override;

  void InitializePurchasing();
  bool IsInitialized() const;
  bool IsIAPAvailable() const;
  // The settings key holding the receipt of the last purchase granted.
  static constexpr const char* kLastGrantedPurchase = "last_purchase";
  // A transaction ID as the receipt kept under that key; 0 for none.
  static int32_t ReceiptOf(const std::string& transactionId);
  // A localized price in minor currency units, truncated toward zero.
  static int64_t PriceInMinorUnits(double localizedPrice);

  void BuyConsumable();
  void BuyNonConsumable();
  void BuySubscription();
  void BuyRemoveAd();
  void BuyDoubleCoins();
  void BuyCoinsSuitOne();
  void BuyCoinsSuitTwo();
  void BuyCoinsSuitThree();
  void BuyProductID(const std::string& productId);
  void RestorePurchases();
  // A restore that can do nothing here; the controller connects a note.
  std::function<void()> onRestoreUnavailable;

  // The purchasing service's calls.
  void OnInitialized(tessoro::platform::StoreController* controller,
                     tessoro::platform::ExtensionProvider* extensions) override;
  void OnInitializeFailed(const std::string& reason) override;
  bool ProcessPurchase(const tessoro::platform::Product& purchase) override;
  void OnPurchaseFailed(const tessoro::platform::Product& product, const std::string& reason) override;

 private:
  tessoro::platform::ObjectRef service_;
};

}  // namespace Common

enum class PurchaseBtnType : int32_t { PurchaseBtnTypeConsumeItem = 0, PurchaseBtnTypeRemoveAd = 1, PurchaseBtnTypeDoubleCoins = 2 };

class PurchaseBtnEnable : public tessoro::platform::Component {
 public:
  std::string enableText;
  PurchaseBtnType type = PurchaseBtnType::PurchaseBtnTypeConsumeItem;
  tessoro::platform::Ref<tessoro::platform::Button> button;
  tessoro::platform::Ref<tessoro::platform::Text> text;
  tessoro::platform::Ref<Common::Purchaser> purchaser;
  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void Update() override;

 private:
  double checkedAt_ = -1;  // real time of the last reachability check
  bool reachable_ = false;
};
