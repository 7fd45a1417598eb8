#include "platform/services/purchase_sandbox.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/ui/text.h"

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
      if (!p.is_object() || !p.contains("price") || !p["price"].is_number()) {
        f.Error("products", fmt::format("product \"{}\" needs a numeric price", id));
        continue;
      }
      prices_[id] = p["price"].get<double>();
      names_[id] = p.value("name", "");
    }
  }
}

void PurchaseSandbox::Initialize(StoreListener* listener, std::function<bool()> alive,
                                 std::vector<CatalogEntry> catalogue) {
  listener_ = listener;
  alive_ = std::move(alive);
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
    if (!listener_ || !alive_ || !alive_()) return;
    if (online) listener_->OnInitialized(this, this);
    else listener_->OnInitializeFailed("PurchasingUnavailable");
  });
}

const Product* PurchaseSandbox::WithID(const std::string& id) const {
  for (auto& p : products_)
    if (p.id == id) return &p;
  return nullptr;
}

void PurchaseSandbox::InitiatePurchase(const Product& product) {
  if (!pending_.empty()) {
    // One purchase at a time, as the stores do.
    const Product copy = product;
    Later(0, [this, copy] {
      if (listener_ && alive_ && alive_()) listener_->OnPurchaseFailed(copy, "ExistingPurchasePending");
    });
    return;
  }
  pending_ = product.id;
  const auto key = names_.count(product.id) ? names_[product.id] : std::string();
  const std::string name = key.empty() ? product.id : Localization::Format(key);
  const std::string price = fmt::format("{:.2f} {}", product.localizedPrice, product.isoCurrencyCode);
  if (Text* t = message_.get()) t->SetText(Localization::Format("UI.Purchase.Message", {name, price}));
  if (Object* o = confirmPanel_.get()) o->SetActive(true);
  if (Object* o = donePanel_.get()) o->SetActive(false);
  if (Object* o = dialog_.get()) o->SetActive(true);
}

void PurchaseSandbox::Confirm(bool buy) {
  const Product* p = WithID(pending_);
  pending_.clear();
  if (!p) {
    if (Object* o = dialog_.get()) o->SetActive(false);
    return;
  }
  const Product product = *p;
  if (Object* o = confirmPanel_.get()) o->SetActive(false);
  const bool goes = buy && online;
  if (!buy) {
    if (Object* o = dialog_.get()) o->SetActive(false);
  } else {
    if (Text* t = result_.get()) t->SetText(Localization::Format(goes ? "UI.Purchase.Succeeded" : "UI.Purchase.Failed"));
    if (Object* o = donePanel_.get()) o->SetActive(true);
  }
  Later(delaySeconds, [this, product, goes, buy] {
    if (!listener_ || !alive_ || !alive_()) return;
    if (goes) listener_->ProcessPurchase(product);
    else listener_->OnPurchaseFailed(product, buy ? "PurchasingUnavailable" : "UserCancelled");
  });
}

std::string PurchaseSandbox::showing() const {
  if (!dialog_ || !dialog_->activeSelf()) return "none";
  return confirmPanel_ && confirmPanel_->activeSelf() ? "confirm" : "done";
}

const HandlerTable* PurchaseSandbox::Handlers() const {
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
