/*
 * Runs purchases through an on-screen dialog and tracks each paid one until the listener accepts
 * it. Bind supplies prices and names, Initialize builds the product list from them and answers the
 * listener after a delay, and InitiatePurchase opens the dialog, whose buttons or the Back key
 * lead to Confirm. A bought product enters unfinished_ and the JSON file first; Deliver then hands
 * it over, and drops it and saves again once ProcessPurchase returns true. Listener calls are made
 * from delayed callbacks that first ask alive_, so Initialize, which sets both, must come before
 * any purchase.
 */
#include "platform/services/purchase_sandbox.h"

#include <fmt/format.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/store/files.h"
#include "platform/store/json_file.h"
#include "platform/ui/text.h"
#include "platform/ui/input.h"

namespace tessoro::platform {

void PurchaseSandbox::Bind(Fields& f) {
  dialog_ = f.ObjectAt("dialog");
  confirmPanel_ = f.ObjectAt("confirmPanel");
  donePanel_ = f.ObjectAt("donePanel");
  message_ = f.ComponentAt<Text>("message");
  result_ = f.ComponentAt<Text>("result");
  currency = f.StringOr("currency", currency);
  const auto& raw = f.raw();
  if (raw.contains("products")) {
    // {"id": {"price": 0.99, "name": "UI.Store.RemoveAds"}, ...}
    if (!raw["products"].is_object()) {
      f.Error("products", "expected an object of product ID → {price, name}");
      return;
    }
    for (auto& [id, p] : raw["products"].items()) {
      // A bad entry is reported and skipped while the others still load; without a price,
      // Initialize marks the product unavailable.
      if (!p.is_object() || !p.contains("price") || !p["price"].is_number()) {
        f.Error("products", fmt::format("product \"{}\" needs a numeric price", id));
        continue;
      }
      prices_[id] = p["price"].get<double>();
      names_[id] = p.value("name", "");
    }
  }
}

std::filesystem::path PurchaseSandbox::PendingFile() const {
  return engine().config().dataDir / "purchases_pending.json";
}

// Every problem ends up in fault, and the members change only after the whole file has passed, so
// a bad entry halfway through leaves no partial list.
void PurchaseSandbox::LoadUnfinished() {
  unfinishedLoaded_ = true;
  const auto file = PendingFile();
  nlohmann::json root;
  std::string fault;
  // With no file, the defaults stand: an empty list and transaction number 1.
  if (ReadJsonFile(engine().files(), file, &root, &fault) == ReadResult::Missing) return;
  std::vector<Unfinished> found;
  long long next = 1;
  if (fault.empty()) {
    const bool shape = root.is_object() && root.contains("unfinished") && root["unfinished"].is_array() &&
                       root.contains("nextTransaction") && root["nextTransaction"].is_number_integer();
    if (!shape) fault = "does not hold {\"nextTransaction\": N, \"unfinished\": [...]}";
    else {
      next = root["nextTransaction"].get<long long>();
      for (const auto& u : root["unfinished"]) {
        if (!u.is_object() || !u.contains("product") || !u["product"].is_string() || !u.contains("transaction") ||
            !u["transaction"].is_string()) {
          fault = fmt::format("has an unfinished purchase that is not {{\"product\", \"transaction\"}}: {}",
                              Shorten(u.dump()));
          break;
        }
        found.push_back({u["product"].get<std::string>(), u["transaction"].get<std::string>()});
      }
    }
  }
  if (!fault.empty()) {
    // Kept aside, never overwritten: it may name a purchase the player paid for.
    saveBlocked_ = KeepAsideAndLog(engine().files(), "purchases", file, fault, "starting with no unfinished purchases");
    return;
  }
  unfinished_ = std::move(found);
  // Numbering never starts below 1: a stored -5 becomes 1, a stored 7 stays 7.
  nextTransaction_ = std::max(next, 1LL);
}

// Writes the whole list and the next number together. False means the file was not updated;
// Confirm relies on that to call off the purchase.
bool PurchaseSandbox::SaveUnfinished() {
  if (!saveBlocked_.empty()) {
    log::Error("purchases: not saving {}: {}", PendingFile().string(), saveBlocked_);
    return false;
  }
  nlohmann::json list = nlohmann::json::array();
  for (const auto& u : unfinished_) list.push_back({{"product", u.productId}, {"transaction", u.transactionId}});
  const nlohmann::json root = {{"nextTransaction", nextTransaction_}, {"unfinished", list}};
  std::string error;
  if (engine().files().WriteAtomically(PendingFile(), root.dump(2) + "\n", &error)) return true;
  log::Error("purchases: cannot save {}: {}", PendingFile().string(), error);
  return false;
}

void PurchaseSandbox::Deliver(const Unfinished& u) {
  // With no live listener the purchase simply stays in unfinished_, ready for a later Initialize.
  if (!listener_ || !alive_ || !alive_()) return;
  Product p;
  // The catalogue may no longer hold a product that was paid for earlier; it is then delivered
  // with just its IDs and default values.
  if (const Product* known = WithID(u.productId)) p = *known;
  else p.id = p.storeSpecificId = u.productId;
  p.transactionID = u.transactionId;
  if (!listener_->ProcessPurchase(p)) {
    log::Warn("purchases: '{}' ({}) is still pending; it comes again at the next start", u.productId, u.transactionId);
    return;
  }
  // Looked up by transaction ID after the listener has run, so no position in unfinished_ has to
  // survive that call.
  const auto it = std::find_if(unfinished_.begin(), unfinished_.end(),
                               [&](const Unfinished& x) { return x.transactionId == u.transactionId; });
  if (it == unfinished_.end()) return;
  unfinished_.erase(it);
  // If this save fails, the file still lists the purchase and the next start delivers it again
  // under the same transaction ID.
  SaveUnfinished();
}

void PurchaseSandbox::RedeliverUnfinished() {
  // Iterates over a copy because Deliver erases from unfinished_.
  const auto waiting = unfinished_;
  for (const auto& u : waiting) {
    log::Info("purchases: delivering the unfinished purchase '{}' ({}) again", u.productId, u.transactionId);
    Deliver(u);
  }
}

void PurchaseSandbox::Initialize(StoreListener* listener, std::function<bool()> alive,
                                 std::vector<CatalogEntry> catalogue) {
  // Read once per component: a second Initialize keeps the list in memory, which may be newer than
  // the file.
  if (!unfinishedLoaded_) LoadUnfinished();
  listener_ = listener;
  alive_ = std::move(alive);
  // Invalidates pointers WithID returned earlier, since they point into products_.
  products_.clear();
  for (auto& e : catalogue) {
    Product p;
    p.id = e.id;
    auto gp = e.storeIds.find("GooglePlay");
    p.storeSpecificId = gp != e.storeIds.end() ? gp->second : e.id;
    p.type = e.type;
    auto price = prices_.find(e.id);
    p.availableToPurchase = price != prices_.end();
    p.localizedPrice = p.availableToPurchase ? price->second : 0;
    p.isoCurrencyCode = currency;
    products_.push_back(std::move(p));
  }
  Later(delaySeconds, [this] {
    // Both the listener and online are checked when the delay ends, not when Initialize was
    // called.
    if (!listener_ || !alive_ || !alive_()) return;
    if (!online) {
      listener_->OnInitializeFailed("PurchasingUnavailable");
      return;
    }
    listener_->OnInitialized(this, this);
    // What was paid for and never reported complete comes first.
    Later(0, [this] { RedeliverUnfinished(); });
  });
}

const Product* PurchaseSandbox::WithID(const std::string& id) const {
  for (auto& p : products_)
    if (p.id == id) return &p;
  return nullptr;
}

// Only opens the question; the outcome reaches the listener later, through Confirm. pending_ holds
// the product ID until then.
void PurchaseSandbox::InitiatePurchase(const Product& product) {
  if (!pending_.empty() || !unfinished_.empty()) {
    // One purchase at a time, as the stores do, until the last one paid for
    // is finished: the game keeps the receipt of its last grant only.
    const Product copy = product;
    // The refusal is deferred so the listener is not called from inside its own request, and it
    // captures a copy because the caller's reference may be gone by then.
    Later(0, [this, copy] {
      if (listener_ && alive_ && alive_()) listener_->OnPurchaseFailed(copy, "ExistingPurchasePending");
    });
    return;
  }
  pending_ = product.id;
  // A product without a name key is shown by its ID.
  const auto key = names_.count(product.id) ? names_[product.id] : std::string();
  const std::string name = key.empty() ? product.id : Localization::Format(key);
  // A price of 0.99 in USD reads "0.99 USD".
  const std::string price = fmt::format("{:.2f} {}", product.localizedPrice, product.isoCurrencyCode);
  if (Text* t = message_.get()) t->SetText(Localization::Format("UI.Purchase.Message", {name, price}));
  if (Object* o = confirmPanel_.get()) o->SetActive(true);
  if (Object* o = donePanel_.get()) o->SetActive(false);
  if (Object* o = dialog_.get()) o->SetActive(true);
}

void PurchaseSandbox::Confirm(bool buy) {
  const Product* p = WithID(pending_);
  // Cleared before anything else, so a repeated press finds no product and merely closes the
  // dialog instead of paying twice.
  pending_.clear();
  if (!p) {
    if (Object* o = dialog_.get()) o->SetActive(false);
    return;
  }
  const Product product = *p;
  if (Object* o = confirmPanel_.get()) o->SetActive(false);
  bool goes = buy && online;
  Unfinished paid;
  if (goes) {
    // The payment is taken: from here on the purchase is the player's, and
    // it is on disk before the game hears of it.
    paid = {product.id, fmt::format("sandbox-{}", nextTransaction_++)};
    unfinished_.push_back(paid);
    if (!SaveUnfinished()) {
      // An unsaved purchase is not charged: it leaves the list and fails like an offline one. Its
      // number stays used up, so the next attempt gets a fresh ID.
      unfinished_.pop_back();
      goes = false;
    }
  }
  if (!buy) {
    if (Object* o = dialog_.get()) o->SetActive(false);
  } else {
    if (Text* t = result_.get()) t->SetText(Localization::Format(goes ? "UI.Purchase.Succeeded" : "UI.Purchase.Failed"));
    if (Object* o = donePanel_.get()) o->SetActive(true);
  }
  // The dialog shows the result at once, but the listener hears after the delay. Until a paid
  // purchase is accepted, unfinished_ is not empty and InitiatePurchase refuses new ones.
  Later(delaySeconds, [this, product, goes, buy, paid] {
    if (goes) {
      Deliver(paid);
      return;
    }
    if (!listener_ || !alive_ || !alive_()) return;
    // "PurchasingUnavailable" covers both the offline store and a failed save.
    listener_->OnPurchaseFailed(product, buy ? "PurchasingUnavailable" : "UserCancelled");
  });
}

std::string PurchaseSandbox::showing() const {
  if (!dialog_ || !dialog_->activeSelf()) return "none";
  return confirmPanel_ && confirmPanel_->activeSelf() ? "confirm" : "done";
}

// Back on the question is "Cancel"; on the answer it closes the dialog.
void PurchaseSandbox::Update() {
  // The dialog test comes first so that Back is taken only while the dialog is showing and
  // otherwise stays for others.
  if (showing() == "none" || !engine().input().TakeKey(Key::Back)) return;
  if (showing() == "confirm") Confirm(false);
  else if (Object* o = dialog_.get()) o->SetActive(false);
}

const HandlerTable* PurchaseSandbox::Handlers() const {
  // One static table serves all instances, so the returned pointer stays valid; each handler gets
  // its component as an argument.
  static const HandlerTable t = {
      {"PurchaseBuy", [](Component& c, int) { static_cast<PurchaseSandbox&>(c).Confirm(true); }},
      {"PurchaseCancel", [](Component& c, int) { static_cast<PurchaseSandbox&>(c).Confirm(false); }},
      {"PurchaseDone", [](Component& c, int) {
         if (Object* o = static_cast<PurchaseSandbox&>(c).dialog_.get()) o->SetActive(false);
       }},
  };
  return &t;
}

}  // namespace tessoro::platform
