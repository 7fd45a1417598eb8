// The purchasing service's stand-in: the catalogue gets sandbox prices, and
// every purchase asks the player in a dialog of its own (buy or cancel)
// before it is granted or reported failed. The console can take the store
// offline to show the unavailable state.
//
// As the real stores do, a paid purchase stays unfinished until the game
// reports it complete, and every unfinished one is delivered again after
// the next initialisation. Unfinished purchases live in a small file of the
// data folder ("purchases_pending.json"), replaced atomically, so a program
// killed between the payment and the grant still gets the purchase.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/services/purchasing.h"

namespace tessoro::platform {

class Text;

class PurchaseSandbox : public Component, public PurchasingService, public StoreController, public ExtensionProvider {
 public:
  bool online = true;        // initialisation succeeds and purchases go through
  double delaySeconds = 0.3;  // the store's answer time
  std::string currency = "USD";

  void Bind(Fields& f) override;
  const HandlerTable* Handlers() const override;

  void Initialize(StoreListener* listener, std::function<bool()> alive, std::vector<CatalogEntry> catalogue) override;
  const Product* WithID(const std::string& id) const override;
  void InitiatePurchase(const Product& product) override;
  AppleExtensions* Apple() override { return nullptr; }  // not an Apple device

  // Answers the purchase dialog as the player would; false when none asks.
  bool Answer(bool buy) {
    if (pending_.empty()) return false;
    Confirm(buy);
    return true;
  }
  // "none", "confirm", "done" — what the purchase dialog shows.
  std::string showing() const;
  // Paid purchases the game has not reported complete, oldest first.
  struct Unfinished {
    std::string productId;
    std::string transactionId;
  };
  const std::vector<Unfinished>& unfinished() const { return unfinished_; }

 private:
  void Later(double seconds, std::function<void()> f) { StartRoutine(CallLater(seconds, std::move(f))); }
  void Confirm(bool buy);
  std::filesystem::path PendingFile() const;
  void LoadUnfinished();
  bool SaveUnfinished();
  // Hands a paid purchase to the game; finished when it reports complete.
  void Deliver(const Unfinished& u);
  void RedeliverUnfinished();

  ObjectRef dialog_, confirmPanel_, donePanel_;
  Ref<Text> message_, result_;
  std::map<std::string, double> prices_;
  std::map<std::string, std::string> names_;  // localisation key of each product's name
  std::vector<Product> products_;
  StoreListener* listener_ = nullptr;
  std::function<bool()> alive_;
  std::string pending_;  // product ID awaiting the player's answer
  std::vector<Unfinished> unfinished_;
  long long nextTransaction_ = 1;
  std::string saveBlocked_;  // why the file on disk must not be replaced
  bool unfinishedLoaded_ = false;
};

}  // namespace tessoro::platform
