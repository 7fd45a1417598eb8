/*
 * Carries a held piece from the moment it is taken until it lands or goes home. OnBeginDrag and
 * DropOver both go through TakeHold, which records where the piece rested, and OnDrag then keeps
 * it at a fixed offset from the pointer. DropTiles settles a release: it asks landing::ForPiece
 * for the cells, then either sends the piece back or copies its values into them, destroys it and
 * queues the cells in GameMng for merging.
 */
#include "game/draggable.h"

#include <algorithm>

#include "economy/sound_mng.h"
#include "game/cube.h"
#include "game/game_mng.h"
#include "game/landing.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/input.h"
#include "platform/render/camera.h"

using namespace tessoro::platform;
using Common::CUBE_GENERATE_MODE;

Vec3 PointerWorld(Engine& engine) {
  const Vec2 p = engine.input().mousePosition();
  Camera* cam = engine.mainCamera();
  return cam ? cam->ScreenToWorldPoint({p.x, p.y, 0}) : Vec3{p.x, p.y, 0};
}

// With the mouse at height 2.0 and the lowest edge at 1.5 the lift is 0.6: the edge rises to 2.1,
// kCursorClearance above the cursor.
float DragLift(Engine& engine, float offset, float grabY, float lowestY) {
  if (!engine.input().mouse()) return offset;
  return std::max(0.f, grabY - lowestY + kCursorClearance);
}

void Draggable::Bind(Fields& f) { offset = f.FloatOr("offset", offset); }

int Draggable::PointerMask() const { return kWantsDrag | kWantsDrop; }

const Object* Draggable::Anchor() const {
  const std::vector<Cube*> tiles = Tiles();
  return !tiles.empty() && tiles.front() ? &tiles.front()->object() : nullptr;
}

bool Draggable::LowestEdge(float& y) const {
  const std::vector<Cube*> tiles = Tiles();
  if (tiles.empty()) return false;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (!tiles[i]) return false;
    const float edge = tiles[i]->HitArea().y;
    y = i == 0 ? edge : std::min(y, edge);
  }
  return true;
}

bool Draggable::TakeHold(float lift) {
  draging = false;
  if (!MayTake()) return false;
  lift_ = lift;
  const Vec3 p = object().position();
  // The stored start already includes the lift, so PutBack must subtract the same lift_. Nothing
  // moves yet.
  _startPosition = {p.x, p.y + lift_, p.z};
  draging = true;
  OnTaken();
  return true;
}

void Draggable::OnBeginDrag() {
  const Vec3 w = PointerWorld(engine());
  float lowest = 0;
  const float lift = LowestEdge(lowest) ? DragLift(engine(), offset, w.y, lowest) : offset;
  if (TakeHold(lift)) _offsetToMouse = _startPosition - w;
}

void Draggable::OnDrag() {
  if (!draging || !Follows()) return;
  if (engine().input().touchCount() > 1) return;
  object().SetPosition(PointerWorld(engine()) + _offsetToMouse);
}

// TakeHold must come before the move, or PutBack would return to the drop point. The whole object
// shifts by the gap between anchor and target, so the first tile ends over the cell.
void Draggable::DropOver(Vec3 at) {
  const Object* anchor = Anchor();
  if (!anchor || Turning() || !TakeHold(offset)) return;
  object().SetPosition(anchor == &object() ? at : object().position() + (at - anchor->position()));
  OnEndDrag();
}

void Draggable::PutBack() { object().SetPosition({_startPosition.x, _startPosition.y - lift_, _startPosition.z}); }

void Draggable::DropTiles(GameMng* g) {
  draging = false;
  const std::vector<Cube*> tiles = Tiles();
  if (!g || tiles.empty() || std::find(tiles.begin(), tiles.end(), nullptr) != tiles.end()) return;
  std::vector<Vec2> points;
  for (Cube* t : tiles) {
    const Vec3 p = t->object().position();
    points.push_back({p.x, p.y});
  }
  const auto cells = landing::ForPiece(g->cubeList, points);
  SoundMng* sound = SoundMng::Instance();
  // Once the game's end has begun the board takes no drop: the piece goes back.
  if (!cells || !g->InPlay()) {
    if (sound) sound->PlaySoundEffect(Common::SoundEffectType::CANNOTDROP);
    PutBack();
    OnRefused();
    return;
  }
  std::vector<Cube*> landed = *cells;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    tiles[i]->object().SetPosition(landed[i]->object().position());
    landed[i]->Generate(CUBE_GENERATE_MODE::DRAGANDDROP, tiles[i]->type, -1);
  }
  _offsetToMouse = {};
  scene().Destroy(&object());
  if (sound) sound->PlaySoundEffect(Common::SoundEffectType::DROP);
  // The sort is stable, so cells of equal value queue in tile order.
  std::stable_sort(landed.begin(), landed.end(), [](const Cube* a, const Cube* b) { return a->type < b->type; });
  for (Cube* c : landed) g->waitingProcessCubeList.push_back(c->ref(c));
  g->StartDropResolution();
}
