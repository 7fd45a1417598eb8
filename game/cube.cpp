/*
 * Keeps the value of a cell or tile and shows it with the sprite at that value's index. Generate
 * sets the value through ChangeTo, and for a new piece also starts the growing tween. Colour
 * changes and turns are tweens on the parts, whose callbacks return through a Ref to
 * OnColorUpdated and RotateEnd. A part that is not there is skipped.
 */
#include "game/cube.h"

#include "game/game_mng.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/render/sprite_renderer.h"

using namespace tessoro::platform;
using Common::CUBE_GENERATE_MODE;
using Common::CUBE_TYPE;

Cube::Cube() : gameMng(GameMng::instance) {}

void Cube::Bind(Fields& f) {
  cubeSprites = f.Sprites("cubeSprites");
  if (cubeSprites.size() != 8) f.Error("cubeSprites", "needs eight sprites: the empty cell and values 1 to 7");
  bg = f.ObjectAt("bg");
  shadow = f.ObjectAt("shadow");
  number = f.ObjectAt("number");
  invisible = f.ObjectAt("invisible");
  if (bg && !bg->GetComponent<SpriteRenderer>()) f.Error("bg", "the background needs a SpriteRenderer");
}

void Cube::Generate(CUBE_GENERATE_MODE mode, CUBE_TYPE changeTo, int) {
  switch (mode) {
    // An emptied cell ignores changeTo.
    case CUBE_GENERATE_MODE::BACKGROUND: ChangeTo(CUBE_TYPE::ZERO); break;
    case CUBE_GENERATE_MODE::NEXT: {
      if (GameMng* g = gameMng.get()) log::Debug("gameMng.maxType is {0}", Common::ToString(g->maxType));
      // Zeroed before the tween is made, so that the tile grows from nothing.
      object().SetLocalScale({0, 0, 0});
      ChangeTo(changeTo);
      // The new tile grows in.
      scene().tweens().Scale(object(), {1, 1, 1}, 0.2);
      break;
    }
    case CUBE_GENERATE_MODE::DRAGANDDROP:
    case CUBE_GENERATE_MODE::COMBINED:
    case CUBE_GENERATE_MODE::EXPLODE: ChangeTo(changeTo); break;
    default: break;
  }
}

void Cube::ChangeTo(CUBE_TYPE _type) {
  type = _type;
  // The value is the index: with eight sprites 0 picks the first and 7 the last. A value beyond
  // them is still stored in type, but the old picture stays.
  const auto i = static_cast<std::size_t>(_type);
  if (Object* b = bg.get(); b && i < cubeSprites.size())
    if (auto* sr = b->GetComponent<SpriteRenderer>()) sr->sprite = cubeSprites[i];
}

Cube::Color Cube::TypeToColor(CUBE_TYPE _type) {
  switch (_type) {
    case CUBE_TYPE::ONE: return Color::FromRgba8(203, 2, 254);
    case CUBE_TYPE::TWO: return Color::FromRgba8(243, 112, 34);
    case CUBE_TYPE::THREE: return Color::FromRgba8(255, 49, 88);
    case CUBE_TYPE::FOUR: return Color::FromRgba8(2, 149, 253);
    case CUBE_TYPE::FIVE: return Color::FromRgba8(140, 204, 52);
    case CUBE_TYPE::SIX: return Color::FromRgba8(255, 210, 0);
    default: return Color{1, 1, 1, 1};
  }
}

// Starts from the colour shown now, so a change asked for during another does not jump back first.
void Cube::ChangeColor(Color destColor, float time) {
  Object* b = bg.get();
  auto* sr = b ? b->GetComponent<SpriteRenderer>() : nullptr;
  if (!sr) return;
  auto self = ref(this);
  scene().tweens().ValueColor(b, sr->color, destColor, time).OnUpdateColor([self](Color c) {
    if (Cube* cube = self.get()) cube->OnColorUpdated(c);
  });
}

void Cube::OnColorUpdated(Color color) {
  if (Object* b = bg.get())
    if (auto* sr = b->GetComponent<SpriteRenderer>()) sr->color = color;
}

void Cube::TurnNormal() {
  if (Object* o = invisible.get()) o->SetActive(false);
}

void Cube::TurnInvisible() {
  // An empty cell is never covered. TurnNormal has no such check, so a cover still comes off after
  // the value has gone to ZERO.
  if (type == CUBE_TYPE::ZERO) return;
  if (Object* o = invisible.get()) o->SetActive(true);
}

void Cube::ShowShadow() {
  if (Object* o = shadow.get()) o->SetActive(true);
}

void Cube::HideShadow() {
  if (Object* o = shadow.get()) o->SetActive(false);
}

// Without a background no tween starts, and RotateEnd does not run either.
void Cube::Rotate(float time, float rotateTo) {
  Object* b = bg.get();
  if (!b) return;
  auto self = ref(this);
  // The face turns back upright while the piece carries the tile round.
  scene().tweens().RotateFrom(*b, -90.f, time).OnComplete([self, rotateTo] {
    if (Cube* c = self.get()) c->RotateEnd(rotateTo);
  });
}

// Sets tile and background to exactly 0, so small errors of the tween cannot add up over many
// turns. The angle passed in is ignored.
void Cube::RotateEnd(float) {
  object().SetRotation(0);
  if (Object* b = bg.get()) b->SetRotation(0);
}

void Cube::RotateBegin(float time) {
  if (Object* n = number.get()) scene().tweens().RotateFrom(*n, 90.f, time);
}

Rect Cube::HitArea() const {
  Object* b = bg.get();
  auto* sr = b ? b->GetComponent<SpriteRenderer>() : nullptr;
  // Without a background or its renderer the result is a default Rect.
  return sr ? sr->bounds() : Rect{};
}
