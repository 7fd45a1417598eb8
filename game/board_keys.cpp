#include "game/board_keys.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "game/cube.h"
#include "game/double_cubes.h"
#include "game/drag_bomb_btn.h"
#include "game/game_mng.h"
#include "game/single_cube.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/input.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"

using namespace tessoro::platform;

void BoardKeys::Bind(Fields& f) { bomb_ = f.ComponentAt<DragBombBtn>("bomb"); }

Vec3 BoardKeys::CellPosition(GameMng& g) const {
  Cube* c = g.cubeList[GameMng::CoordinateToCubeListIndex(targetX, targetY)].get();
  return c ? c->object().position() : Vec3{};
}

// The component the pointer would reach at this world point is `by`.
bool BoardKeys::Reachable(Vec3 world, int wants, const Component* by) const {
  Camera* cam = engine().mainCamera();
  if (!cam || !by) return false;
  const Vec3 s = cam->WorldToScreenPoint(world);
  return engine().input().HitTest(scene(), engine(), {s.x, s.y}, wants) == by;
}

// A screen (a panel, the end of the game's offer) lies over this point.
bool BoardKeys::Covered(Vec3 world) const {
  Camera* cam = engine().mainCamera();
  if (!cam) return true;
  const Vec3 s = cam->WorldToScreenPoint(world);
  Object* hit = engine().input().HitObjectAt(scene(), engine(), {s.x, s.y});
  return hit && hit->isUI();
}

void BoardKeys::Turn(GameMng& g) {
  Object* piece = g.nextCube.get();
  auto* d = piece ? piece->GetComponent<DoubleCubes>() : nullptr;
  if (d && Reachable(piece->position(), kWantsClick, d)) {
    d->OnPointerClick();
    turnAsked_ = true;
  }
}

bool BoardKeys::Place(GameMng& g, bool turnAsked) {
  Object* piece = g.nextCube.get();
  if (!piece) return true;
  const Vec3 at = CellPosition(g);
  if (auto* s = piece->GetComponent<SingleCube>()) {
    if (Reachable(piece->position(), kWantsDrag, s)) s->DropOver(at);
    return true;
  }
  if (auto* d = piece->GetComponent<DoubleCubes>()) {
    if (d->rotating || turnAsked) return false;
    if (Reachable(piece->position(), kWantsDrag, d)) d->DropOver(at);
  }
  return true;
}

void BoardKeys::Delete(GameMng& g) {
  Object* view = g.gamingView.get();
  Object* o = view ? view->Find("BottomView/DeleteBtn") : nullptr;
  auto* b = o ? o->GetComponent<Button>() : nullptr;
  if (!b || !o->activeInHierarchy()) return;
  const Vec2 centre = o->WorldMatrix().Apply(o->LocalRect().center());
  if (engine().input().HitTest(scene(), engine(), centre, kWantsClick) == b) b->OnPointerClick();
}

void BoardKeys::Bomb(GameMng& g) {
  DragBombBtn* bomb = bomb_.get();
  if (bomb && bomb->object().activeInHierarchy() && Reachable(bomb->object().position(), kWantsDrag, bomb))
    bomb->DropOver(CellPosition(g));
}

void BoardKeys::Show(bool on) {
  shown_ = on;
  if (auto* r = object().GetComponent<SpriteRenderer>(); r && r->enabled() != on) r->SetEnabled(on);
}

void BoardKeys::LateUpdate() {
  Input& in = engine().input();
  // A turn asked for last frame has begun by now (or was refused).
  const bool turnAsked = std::exchange(turnAsked_, false);
  if (in.pointerEvents() != pointerSeen_) {
    // The mouse or a finger took over.
    pointerSeen_ = in.pointerEvents();
    used_ = false;
    enterPending_ = false;
  }
  // Until a board key is used the target stays hidden whatever lies over
  // the board, so the hit test below is left for frames that need it (a
  // chain runs sixty a second).
  constexpr Key kBoardKeys[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::Space, Key::Enter, Key::D, Key::B};
  const bool keyed = std::any_of(std::begin(kBoardKeys), std::end(kBoardKeys), [&](Key k) { return in.keyDown(k); });
  if (!used_ && !enterPending_ && !keyed) {
    Show(false);
    return;
  }
  GameMng* g = GameMng::instance.get();
  const bool board = g && g->InPlay() && g->cubeList.size() == 25 && !in.pointerHeld();
  if (!board || Covered(CellPosition(*g))) {
    // The keys stay for whatever screen is over the board.
    enterPending_ = false;
    Show(false);
    return;
  }
  const int dx = (in.TakeKey(Key::Right) ? 1 : 0) - (in.TakeKey(Key::Left) ? 1 : 0);
  const int dy = (in.TakeKey(Key::Up) ? 1 : 0) - (in.TakeKey(Key::Down) ? 1 : 0);
  if (dx || dy) {
    used_ = true;
    targetX = std::clamp(targetX + dx, -2, 2);
    targetY = std::clamp(targetY + dy, -2, 2);
  }
  if (in.TakeKey(Key::Space)) {
    used_ = true;
    Turn(*g);
  }
  if (in.TakeKey(Key::Enter)) {
    used_ = true;
    enterPending_ = true;
  }
  if (enterPending_ && Place(*g, turnAsked || turnAsked_)) enterPending_ = false;
  if (in.TakeKey(Key::D)) {
    used_ = true;
    Delete(*g);
  }
  if (in.TakeKey(Key::B)) {
    used_ = true;
    Bomb(*g);
  }
  // The board may have ended the game (a drop that filled it).
  if (GameMng* now = GameMng::instance.get(); now && now->InPlay() && now->cubeList.size() == 25) {
    // Moved only when it moves: a still frame stays still.
    if (const Vec3 at = CellPosition(*now); !(at == object().position())) object().SetPosition(at);
    Show(used_);
  } else {
    Show(false);
  }
}
