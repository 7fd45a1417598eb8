// Coins and rewards: the pending gain and its payment, the bonus button and
// offer, the game-over offer, free coins, and the reward of a watched video.
#include "game/coins.h"

#include <fmt/format.h>

#include "board/macros.h"
#include "board/saturating_int.h"
#include "economy/sound_mng.h"
#include "game/game_mng.h"
#include "game/moments.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/ads_manager.h"

using namespace tessoro::platform;
using Common::GAME_STATUS;
using Common::Macros;
using Common::SoundEffectType;


void GameMng::AddCoins() {
  PlaySound(static_cast<int>(SoundEffectType::COIN_IN));
  SettingsStore& store = engine().store();
  const int32_t c = store.GetInt(Macros::kUserSettingsCoins);
  const int32_t d = store.GetInt(Macros::kUserSettingsDoubleCoins);
  // Held at the 32-bit maximum: a wrap would turn a rich player poor.
  const int32_t gain = tessoro::board::SatMul(gainCoins, d == 1 ? 2 : 1);
  store.SetInt(Macros::kUserSettingsCoins, tessoro::board::SatAdd(c, gain));
  store.Save();
}

void GameMng::ShowBonusBtn() {
  gainCoins = engine().random().Range(10, 100);
  SetActive(bonusBtn, true);
}

void GameMng::HideBonusBtn() { SetActive(bonusBtn, false); }

void GameMng::HideBonusView() { SetActive(bonusView, false); }

bool GameMng::RewardIsReady() const {
  AdsManager* ads = AdsManager::Instance();
  return ads && ads->RewardedVideoAdEnabled();
}

void GameMng::ShowAdditionalCoinsView() {
  // One offer per game: the Time clock running out while this game's offer
  // (or the video it asked for) is still open must not draw a new gain and
  // end the game under the player's feet.
  if (!InPlay()) return;
  gameOver_ = true;
  // Nothing of the game runs on under its offer. A chain the clock cut
  // short banks what it booked, with its multiplier so far.
  StopResolution();
  tessoro::board::BankCutShortDrop(booked());
  CancelDeletion();
  HideBonusBtn();
  HideBonusView();
  // The store a refused tool was about to open gives way to the game's end.
  StopLeads();
  PlaySound(static_cast<int>(SoundEffectType::GAMEOVER));
  // Say why the game ended, alone for a moment, before anything is offered for it.
  if (Moments* m = Moments::instance.get())
    m->Banner(Localization::Format(gameMode == GAME_MODE::Time && countDown <= 0 ? "UI.Moment.TimesUp" : "UI.Moment.BoardFull"));
  offerLead_ = StartRoutine(OfferAfterBanner());
}

Routine GameMng::OfferAfterBanner() {
  co_await WaitSeconds{Moments::LeadSeconds()};
  offerLead_ = 0;
  OfferAdditionalCoins();
}

void GameMng::OfferAdditionalCoins() {
  // Drawn as the offer opens, so the offer pays what it shows.
  gainCoins = engine().random().Range(1, 9) + 3 * merged;
  if (!RewardIsReady()) {
    ChangeToGameStatus(GAME_STATUS::END);
    return;
  }
  _rewardVideoType = RewardVideoType::ExtraDoubleCoins;
  SetActive(gainCoinsView, true);
}

void GameMng::PayBonusOnOffer() {
  if (!InPlay() || (!IsActive(bonusBtn) && !IsActive(bonusView))) return;
  // Paid as if taken: the game-over offer then draws its own gain.
  AddCoins();
  HideBonusBtn();
  HideBonusView();
}

void GameMng::ShowInterstitialAds(const std::string& eventName, float eventValue) {
  std::string suffix = ":removeda:";
  if (engine().store().GetInt(Macros::kUserSettingsRemovedAd, 0) == 0) {
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowInterstitialAd();
    suffix = ":showinterstitialad:";
  }
  LogEvent(fmt::format("{}{}{}", eventName, suffix, eventValue));
}

void GameMng::RandomShowInterstitialAd(const std::string& eventName, float eventValue) {
  log::Debug("AdsManager============= RandomShowInterstitialAd");
  if (engine().random().Range(0, 2) == 1) ShowInterstitialAds(eventName, eventValue);
}

void GameMng::ShowBonusView() { SetActive(bonusView, true); }

void GameMng::BonusBtnAction() {
  HideBonusBtn();
  ShowBonusView();
  bonusTimes += 1;
  LogEvent("gamingview:bonusbtnaction");
}

void GameMng::BonusGetAction() {
  AddCoins();
  ShowInterstitialAds("gamingview:bonusview", 0);
  HideBonusView();
}

void GameMng::BonusDoubleGetAction() {
  HideBonusView();
  bonusVideoGain_ = gainCoins;
  _rewardVideoType = RewardVideoType::BonusDouble;
  ShowRewardedVideoAds();
  LogEvent("gamingview:bonusview:rewardvideoad");
}

void GameMng::UIGamingGainCoinsOKAction() {
  // The offer acts only for its own game, while that game waits on it.
  if (!IsGaming() || !gameOver_) return;
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  offerVideoGame_ = gameNumber_;
  ShowRewardedVideoAds();
  LogEvent("gamingview:gainview:rewardvideoad");
}

void GameMng::UIGamingViewGainCoinsCancelAction() {
  if (!IsGaming() || !gameOver_) return;
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  ChangeToGameStatus(GAME_STATUS::END);
  LogEvent("gamingview:gainview:intersitialad");
}

void GameMng::UIOverViewCloseBonusDialogAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  SetActive(gainCoinsView, false);
  // Closed while the game still waits on the offer: end it as declining
  // does, so the full board is not left in play with its coins and score lost.
  if (gameStatus == GAME_STATUS::GAMING) ChangeToGameStatus(GAME_STATUS::END);
}

void GameMng::GetFreeCoins() {
  _rewardVideoType = RewardVideoType::GetFreeCoins;
  ShowRewardedVideoAds();
  LogEvent("shopview:getfreecoin:rewardvideoad:250");
}

void GameMng::ShowRewardedVideoAds() {
  isShowedVideo = true;
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowRewardedAd();
}

void GameMng::RewardVideoCompleteHandler() {
  switch (_rewardVideoType) {
    case RewardVideoType::BonusDouble:
      gainCoins = tessoro::board::SatMul(bonusVideoGain_, 2);
      AddCoins();
      break;
    case RewardVideoType::GetFreeCoins:
      gainCoins = 250;
      AddCoins();
      break;
    case RewardVideoType::ExtraDoubleCoins:
      // The game the video was for has already ended (and been paid).
      if (!IsGaming() || !gameOver_ || offerVideoGame_ != gameNumber_) break;
      gainCoins = tessoro::board::SatMul(gainCoins, 2);
      ChangeToGameStatus(GAME_STATUS::END);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- components

void UpdateBonusText::Bind(Fields& f) {
  const int t = f.IntOr("bonusType", static_cast<int>(type));
  if (t < 0 || t > 4) f.Error("bonusType", "expected 0 … 4");
  type = static_cast<BonusDialogType>(t);
}

void UpdateBonusText::OnEnable() { Refresh(); }

// The amount on screen is the amount the offer will pay, whatever changed it.
void UpdateBonusText::Update() { Refresh(); }

void UpdateBonusText::Refresh() {
  GameMng* g = GameMng::instance.get();
  auto* t = object().GetComponent<Text>();
  if (!g || !t) return;
  switch (type) {
    case BonusDialogType::BonusDialogTypeEndBonusDialogContent:
      t->SetText(Localization::FormatCount("QMX.AdditionalCoins", g->gainCoins));
      break;
    case BonusDialogType::BonusDialogTypeGamingBonusBtn:
    case BonusDialogType::BonusDialogTypeGamingBonusDialog:
    case BonusDialogType::BonusDialogTypeEndBonusDialogIcon:
    case BonusDialogType::BonusDialogTypeNotificationDialog: t->SetText(fmt::format("+{}", g->gainCoins)); break;
  }
}

void RewardVideoBtnEnable::Bind(Fields& f) { enableText = f.StringOr("enableText", ""); }

void RewardVideoBtnEnable::Start() {
  if (auto* b = object().GetComponent<Button>()) button = b->ref(b);
  if (Object* child = object().Find("Text"))
    if (auto* t = child->GetComponent<Text>()) text = t->ref(t);
}

void RewardVideoBtnEnable::Update() {
  GameMng* g = GameMng::instance.get();
  Object* image = object().Find("Image");
  auto* img = image ? image->GetComponent<Image>() : nullptr;
  if (g && g->RewardIsReady()) {
    if (!enableText.empty()) {
      if (Text* t = text.get()) t->SetText(Localization::GetText(enableText, Localization::CurrentLanguage(), false));
    } else if (img) {
      img->SetEnabled(true);
    }
    if (Button* b = button.get()) b->SetInteractable(true);
  } else {
    if (Button* b = button.get()) b->SetInteractable(false);
    if (Text* t = text.get()) t->SetText(Localization::Format("QMX.Unable"));
    if (enableText.empty() && img) img->SetEnabled(false);
  }
}

void BonusBtnAnimComplete::OnAnimationComplete() {
  if (GameMng* g = GameMng::instance.get()) g->HideBonusBtn();
}

const HandlerTable* BonusBtnAnimComplete::Handlers() const {
  static const HandlerTable t = {{"OnAnimationComplete", [](Component& c, int) {
                                    static_cast<BonusBtnAnimComplete&>(c).OnAnimationComplete();
                                  }}};
  return &t;
}
