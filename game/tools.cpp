// The delete and bomb tools: prices that double with each use in a game,
// paid from the stored coin balance.
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "board/macros.h"
#include "board/saturating_int.h"
#include "economy/sound_mng.h"
#include "game/cube.h"
#include "game/drag_bomb_btn.h"
#include "game/game_mng.h"
#include "game/landing.h"
#include "game/moments.h"
#include "platform/ui/animator.h"
#include "platform/core/collider.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/locale/localization.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/store/settings_store.h"
#include "platform/ui/text.h"
#include "services/analytics_manager.h"

using namespace tessoro::platform;
using Common::Macros;
using Common::SoundEffectType;

namespace {

// 2^n × base in single precision, held at the 32-bit maximum.
int32_t Price(int32_t n, float base) {
  const float v = std::pow(2.0f, static_cast<float>(n)) * base;
  if (!(v < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

int32_t Coins(Engine& e) { return e.store().GetInt(Macros::kUserSettingsCoins); }

// Charges the price if the balance still covers it, and commits the charge
// before the tool acts: the balance never goes below zero.
bool Charge(Engine& e, int32_t price) {
  if (Coins(e) < price) return false;
  e.store().SetInt(Macros::kUserSettingsCoins, Coins(e) - price);
  e.store().Save();
  return true;
}

void Play(SoundEffectType t) {
  if (SoundMng* s = SoundMng::Instance()) s->PlaySoundEffect(t);
}

void Event(const std::string& name) {
  if (AnalyticsManager* a = AnalyticsManager::Instance()) a->LogCustom(name);
}

}  // namespace

int32_t GameMng::DeleteNeedCoins() const { return Price(deleteTimes, static_cast<float>(Macros::kDeleteCubesStartCost)); }

int32_t GameMng::UseBombNeedCoins() const {
  return Price(bombTimes, static_cast<float>(Macros::kDeleteCubesStartCost) * 4.0f);
}

void GameMng::UIGamingViewDeleteAction() {
  // Once the game's end has begun, or while the store a refusal asked for is
  // on its way, the press is not taken at all: nothing is sent, played or opened twice.
  if (!ToolsReady()) return;
  Event(fmt::format("gamingview:deleteaction:{}", DeleteNeedCoins()));
  Play(SoundEffectType::CLICK);
  if (Coins(engine()) < DeleteNeedCoins()) {
    OpenShopForTool();
    return;
  }
  // Without a piece on offer, or while one is already flying away, a press
  // must neither charge nor throw away anything.
  if (!nextCube || deleting_) return;
  Play(SoundEffectType::COIN_OUT);
  Object* view = gamingView.get();
  Object* btn = view ? view->Find("BottomView/DeleteBtn") : nullptr;
  if (!btn) return;
  if (auto* anim = btn->GetComponent<Animator>()) anim->SetTrigger("delete");
  Camera* cam = engine().mainCamera();
  const Vec3 at = btn->position();
  DeleteAnim(cam ? cam->ScreenToWorldPoint({at.x, at.y, 0}) : at);
}

void GameMng::DeleteAnim(Vec3 to) {
  Play(SoundEffectType::DELETE);
  Object* piece = nextCube.get();
  if (!piece) return;
  deleting_ = true;
  deleteFrom_ = piece->position();
  deleteScale_ = piece->localScale();
  // The flying piece can no longer be picked up.
  if (auto* c = piece->GetComponent<BoxCollider>()) c->SetEnabled(false);
  auto self = ref(this);
  const int game = gameNumber_;
  scene().tweens().Move(*piece, {to.x, to.y + 0.3f, to.z}, 1.0).OnComplete([self, game] {
    // A flight that outlived its game ends with it.
    if (GameMng* g = self.get(); g && g->gameNumber_ == game) g->DeleteCompleteCallback();
  });
  scene().tweens().Scale(*piece, {0, 0, 0}, 1.0);
}

void GameMng::DeleteCompleteCallback() {
  if (!deleting_ || !InPlay()) return;
  if (!Charge(engine(), DeleteNeedCoins())) {
    // The coins went elsewhere during the flight (a bomb): the deletion is
    // not paid for, so it does not happen.
    log::Info("the deletion is no longer covered by the balance; the piece comes back");
    Play(SoundEffectType::CANNOTDROP);
    CancelDeletion();
    return;
  }
  if (Object* piece = nextCube.get()) scene().Destroy(piece);
  nextCube.reset();
  deleteTimes += 1;
  deleting_ = false;
  GenerateNextCube();
}

void GameMng::CancelDeletion() {
  if (!deleting_) return;
  deleting_ = false;
  Object* piece = nextCube.get();
  if (!piece) return;
  scene().tweens().KillAll(*piece);
  piece->SetPosition(deleteFrom_);
  piece->SetLocalScale(deleteScale_);
  if (auto* c = piece->GetComponent<BoxCollider>()) c->SetEnabled(true);
}

bool GameMng::ChargeBomb() { return Charge(engine(), UseBombNeedCoins()); }

void GameMng::OpenShopForTool() {
  if (!ToolsReady()) return;
  // Why the store opens instead of the tool, said before it opens.
  if (Moments* m = Moments::instance.get()) m->Note(Localization::Format("UI.Moment.NotEnoughCoins"));
  shopLead_ = StartRoutine(ShopAfterNote());
}

Routine GameMng::ShopAfterNote() {
  co_await WaitSeconds{Moments::LeadSeconds()};
  shopLead_ = 0;
  Play(SoundEffectType::WINDOW_OPEN);
  OpenShopView();
}

// ---------------------------------------------------------------- bomb button

DragBombBtn::DragBombBtn() = default;

void DragBombBtn::Update() {
  GameMng* g = GameMng::instance.get();
  canDrag = g && Coins(engine()) >= g->UseBombNeedCoins();
}

bool DragBombBtn::MayTake() {
  GameMng* g = GameMng::instance.get();
  // The bomb takes no press once the game's end has begun or while the store is on its way.
  if (!g || !g->ToolsReady()) return false;
  if (!canDrag) {
    g->OpenShopForTool();
    return false;
  }
  log::Debug("DragBombBtn OnBeginDrag");
  Event(fmt::format("gamingview:bombaction:{}", g->UseBombNeedCoins()));
  Play(SoundEffectType::CLICK);
  return true;
}

bool DragBombBtn::LowestEdge(float& y) const {
  auto* r = object().GetComponent<SpriteRenderer>();
  if (r) y = r->bounds().y;
  return r != nullptr;
}

bool DragBombBtn::Follows() {
  // Only a drag that began as the bomb's moves it.
  if (!canDrag) return false;
  log::Debug("DragBombBtn OnDrag");
  return true;
}

void DragBombBtn::OnEndDrag() {
  const bool wasDragging = std::exchange(draging, false);
  if (!canDrag) {
    // The balance fell below the price during the drag: no charge, but the
    // button goes home instead of staying where it was let go.
    if (wasDragging) PutBack();
    return;
  }
  if (!wasDragging) return;
  log::Debug("DragBombBtn OnEndDrag");
  GameMng* g = GameMng::instance.get();
  if (!g) return;
  const Vec3 at = object().position();
  Cube* target = landing::ForBomb(g->cubeList, {at.x, at.y});
  PutBack();
  // Off the board, during a drop's resolution, after the game's end has
  // begun, or no longer paid for: the bomb goes back and nothing is charged.
  const bool busy = g->resolving() || !g->InPlay();
  if (!target || busy || !g->ChargeBomb()) {
    Play(SoundEffectType::CANNOTDROP);
    return;
  }
  Play(SoundEffectType::COIN_OUT);
  g->bombTimes += 1;
  g->Bomb(target->ref(target));
}

void DragBombBtn::OnDrop() { log::Debug("DragBombBtn OnDrop"); }

void UpdateDeleteNeedCoins::Update() {
  if (GameMng* g = GameMng::instance.get())
    if (auto* t = object().GetComponent<Text>()) t->SetText(fmt::format("-{}", g->DeleteNeedCoins()));
}

void UpdateBombNeedCoins::Update() {
  if (GameMng* g = GameMng::instance.get())
    if (auto* t = object().GetComponent<Text>()) t->SetText(fmt::format("-{}", g->UseBombNeedCoins()));
}
