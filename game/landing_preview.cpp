/*
 * Works out which board cells the dragged bomb or the piece on offer would take and moves a fixed
 * pool of sprite marks onto them. Start builds the pool; after that LateUpdate gets the targets
 * from Cells and hands them to Light, which also records their board indices for lit(). An empty
 * target list is the signal for darkness throughout.
 */
#include "game/landing_preview.h"

#include "board/explosion.h"
#include "game/board_keys.h"
#include "game/cube.h"
#include "game/drag_bomb_btn.h"
#include "game/draggable.h"
#include "game/game_mng.h"
#include "game/landing.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/render/sprite_renderer.h"

using namespace tessoro::platform;

void LandingPreview::Bind(Fields& f) {
  sprite_ = f.SpriteOr("sprite", nullptr);
  pieceColor_ = f.ColorOr("pieceColor", pieceColor_);
  bombColor_ = f.ColorOr("bombColor", bombColor_);
  order_ = f.IntOr("order", order_);
  bomb_ = f.ComponentAt<DragBombBtn>("bomb");
  keys_ = f.ComponentAt<BoardKeys>("keys");
}

void LandingPreview::Start() {
  // The bomb's block is the most a drop can light.
  for (int i = 0; i < 9; ++i) {
    Object& o = scene().CreateObject("Mark" + std::to_string(i), &object());
    auto& r = o.AddComponent<SpriteRenderer>();
    r.sprite = sprite_;
    r.order = order_;
    // Marks start hidden, so nothing shows before Light has been given cells.
    r.SetEnabled(false);
    marks_.push_back(r.ref(&r));
  }
}

std::vector<Cube*> LandingPreview::Cells(GameMng& g, bool& bomb) const {
  bomb = false;
  // A dragged bomb goes first: while it is held the piece on offer is not considered, even when
  // the bomb is off the board.
  if (DragBombBtn* b = bomb_.get(); b && b->dragging()) {
    bomb = true;
    const Vec3 at = b->object().position();
    Cube* centre = landing::ForBomb(g.cubeList, {at.x, at.y});
    if (!centre) return {};
    std::vector<Cube*> out;
    const int index = GameMng::CoordinateToCubeListIndex(static_cast<int>(centre->coordinate.x),
                                                         static_cast<int>(centre->coordinate.y));
    for (int i : tessoro::board::ExplosionBlock(index))
      if (Cube* c = g.cubeList[i].get()) out.push_back(c);
    return out;
  }
  Object* piece = g.nextCube.get();
  if (!piece) return {};
  auto* held = piece->GetComponent<Draggable>();
  if (!held || held->Turning()) return {};
  const std::vector<Cube*> tiles = held->Tiles();
  const bool dragged = held->dragging();
  std::vector<Vec2> points;
  for (Cube* t : tiles) {
    if (!t) return {};
    const Vec3 p = t->object().position();
    points.push_back({p.x, p.y});
  }
  if (points.empty()) return {};
  if (!dragged) {
    // At rest: where Enter would put it, once the keyboard is in use.
    BoardKeys* k = keys_.get();
    if (!k || !k->shown()) return {};
    Cube* target = g.cubeList[GameMng::CoordinateToCubeListIndex(k->targetX, k->targetY)].get();
    if (!target) return {};
    const Vec3 t = target->object().position();
    // The first tile goes to the target cell and the others keep their offsets from it. With tiles
    // at (0, -5) and (1, -5) and a target at (2, 3) the shift is (2, 8), which gives (2, 3) and
    // (3, 3).
    const Vec2 shift = Vec2{t.x, t.y} - points[0];
    for (Vec2& p : points) p = p + shift;
  }
  auto cells = landing::ForPiece(g.cubeList, points);
  return cells ? *cells : std::vector<Cube*>{};
}

void LandingPreview::Light(const std::vector<Cube*>& cells, bool bomb) {
  lit_.clear();
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    SpriteRenderer* r = marks_[i].get();
    if (!r) continue;
    // With two cells, marks 0 and 1 light and marks 2 to 8 go dark, so cells left over from the
    // last call need no separate clearing.
    const bool on = i < cells.size();
    if (on) {
      Cube* c = cells[i];
      if (const Vec3 at = c->object().position(); !(at == r->object().position())) r->object().SetPosition(at);
      r->color = bomb ? bombColor_ : pieceColor_;
      lit_.push_back(GameMng::CoordinateToCubeListIndex(static_cast<int>(c->coordinate.x),
                                                        static_cast<int>(c->coordinate.y)));
    }
    if (r->enabled() != on) r->SetEnabled(on);
  }
}

void LandingPreview::LateUpdate() {
  GameMng* g = GameMng::instance.get();
  bool bomb = false;
  std::vector<Cube*> cells;
  // Cells indexes cubeList without a bounds check, so it runs only when all 25 entries are there.
  // Otherwise the list stays empty and Light puts out what was lit.
  if (g && g->InPlay() && g->cubeList.size() == 25) cells = Cells(*g, bomb);
  Light(cells, bomb);
}
