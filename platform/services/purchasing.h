// The in-app purchasing service as the store uses it: a catalogue of
// products, an asynchronous initialisation that hands back a controller,
// purchases whose outcome arrives later on the listener, and the Apple
// extension that restores earlier purchases. Callbacks arrive from the
// frame loop on the main thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessoro::platform {

enum class ProductType { Consumable, NonConsumable, Subscription };

struct CatalogEntry {
  std::string id;
  ProductType type;
  std::map<std::string, std::string> storeIds;  // store name → store-specific ID
};

struct Product {
  std::string id;
  std::string storeSpecificId;
  ProductType type = ProductType::Consumable;
  bool availableToPurchase = false;
  double localizedPrice = 0;
  std::string isoCurrencyCode;
  // Set on a delivered purchase: one payment keeps its ID when the store
  // delivers it again, so a grant can be told from a repeat of it.
  std::string transactionID;
};

class StoreController {
 public:
  virtual ~StoreController() = default;
  // Null when the ID is not in the catalogue.
  virtual const Product* WithID(const std::string& id) const = 0;
  virtual void InitiatePurchase(const Product& product) = 0;
};

class AppleExtensions {
 public:
  virtual ~AppleExtensions() = default;
  virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
};

class ExtensionProvider {
 public:
  virtual ~ExtensionProvider() = default;
  virtual AppleExtensions* Apple() = 0;
};

class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void OnInitialized(StoreController* controller, ExtensionProvider* extensions) = 0;
  virtual void OnInitializeFailed(const std::string& reason) = 0;
  // True when processing is complete, false when pending. A purchase not
  // reported complete is delivered again at the next initialisation.
  virtual bool ProcessPurchase(const Product& purchase) = 0;
  virtual void OnPurchaseFailed(const Product& product, const std::string& reason) = 0;
};

class PurchasingService {
 public:
  virtual ~PurchasingService() = default;
  // `alive` tells whether the listener still exists when a callback is due.
  virtual void Initialize(StoreListener* listener, std::function<bool()> alive, std::vector<CatalogEntry> catalogue) = 0;
};

}  // namespace tessoro::platform
