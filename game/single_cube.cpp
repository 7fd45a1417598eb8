/*
 * Carries a one-tile piece from its offer place to the board. The start of a drag fixes the lifted
 * start position and its distance from the pointer, each move applies that distance, and the end
 * tests the tile's position against the board's cells. A hit copies the value to the cell,
 * destroys the piece and starts the drop resolution; a miss puts the piece back. DropOver reaches
 * the same test without a pointer.
 */
#include "game/single_cube.h"

#include <algorithm>

#include "economy/sound_mng.h"
#include "game/cube.h"
#include "game/game_mng.h"
#include "game/landing.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"

using namespace tessoro::platform;
using Common::CUBE_GENERATE_MODE;
using Common::CUBE_TYPE;

Vec3 PointerWorld(Engine& engine) {
  const Vec2 p = engine.input().mousePosition();
  Camera* cam = engine.mainCamera();
  return cam ? cam->ScreenToWorldPoint({p.x, p.y, 0}) : Vec3{p.x, p.y, 0};
}

float DragLift(Engine& engine, float offset, float grabY, float lowestY) {
  if (!engine.input().mouse()) return offset;
  // Grabbed at 2.0 with the lowest edge at 1.4, the piece rises 0.7 and its edge ends 0.1 above
  // the grab point. The lift never goes below 0.
  return std::max(0.f, grabY - lowestY + kCursorClearance);
}

SingleCube::SingleCube() : gameMng(GameMng::instance) {}

void SingleCube::Bind(Fields& f) {
  myCubeScript = f.ComponentAt<Cube>("myCubeScript");
  offset = f.FloatOr("offset", offset);
}

int SingleCube::PointerMask() const { return kWantsDrag | kWantsDrop; }

void SingleCube::Generate(CUBE_TYPE value) {
  if (Cube* c = myCubeScript.get()) c->Generate(CUBE_GENERATE_MODE::NEXT, value, -1);
}

void SingleCube::Lift(float lift) {
  lift_ = lift;
  const Vec3 p = object().position();
  _startPosition = {p.x, p.y + lift_, p.z};
}

void SingleCube::OnBeginDrag() {
  const Vec3 w = PointerWorld(engine());
  Cube* tile = myCubeScript.get();
  Lift(tile ? DragLift(engine(), offset, w.y, tile->HitArea().y) : offset);
  dragging_ = true;
  _offsetToMouse = _startPosition - w;
}

void SingleCube::DropOver(Vec3 at) {
  Cube* tile = myCubeScript.get();
  if (!tile) return;
  Lift(offset);
  // Lift has already stored the offer place, so a refusal can still return there. The move is a
  // difference because the tile need not sit at the piece's own origin.
  object().SetPosition(object().position() + (at - tile->object().position()));
  OnEndDrag();
}

void SingleCube::OnDrag() {
  if (engine().input().touchCount() > 1) return;
  const Vec3 w = PointerWorld(engine());
  object().SetPosition(w + _offsetToMouse);
}

void SingleCube::OnEndDrag() {
  dragging_ = false;
  GameMng* g = gameMng.get();
  Cube* tile = myCubeScript.get();
  if (!g || !tile) return;
  const Vec3 hit = tile->object().position();
  const auto cells = landing::ForPiece(g->cubeList, {{hit.x, hit.y}});
  Cube* target = cells ? cells->front() : nullptr;
  SoundMng* sound = SoundMng::Instance();
  // Once the game's end has begun the board takes no drop: the piece goes back.
  if (!target || !g->InPlay()) {
    if (sound) sound->PlaySoundEffect(Common::SoundEffectType::CANNOTDROP);
    object().SetPosition({_startPosition.x, _startPosition.y - lift_, _startPosition.z});
    return;
  }
  object().SetPosition(target->object().position());
  _offsetToMouse = {};
  target->Generate(CUBE_GENERATE_MODE::DRAGANDDROP, tile->type, -1);
  // The piece is given up here, so the rest uses locals only. The queue must hold the target
  // before StartDropResolution copies it.
  scene().Destroy(&object());
  if (sound) sound->PlaySoundEffect(Common::SoundEffectType::DROP);
  g->waitingProcessCubeList.push_back(target->ref(target));
  g->StartDropResolution();
}

void SingleCube::OnDrop() { log::Debug("SingleCube OnDrop"); }
