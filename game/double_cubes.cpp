/*
 * Runs the piece of two tiles: it hands them their values, turns them on a tap and drops them when
 * a drag ends. A turn is one tween on the whole piece plus one on each tile, all of equal length.
 */
#include "game/double_cubes.h"

#include "economy/sound_mng.h"
#include "game/cube.h"
#include "game/game_mng.h"
#include "platform/core/fields.h"
#include "platform/ui/input.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"

using namespace tessoro::platform;
using Common::CUBE_GENERATE_MODE;
using Common::CUBE_TYPE;

DoubleCubes::DoubleCubes() : gameMng(GameMng::instance) {}

void DoubleCubes::Bind(Fields& f) {
  myFirstCubeScript = f.ComponentAt<Cube>("myFirstCubeScript");
  mySecondCubeScript = f.ComponentAt<Cube>("mySecondCubeScript");
  Draggable::Bind(f);
}

int DoubleCubes::PointerMask() const { return kWantsClick | kWantsDrag | kWantsDrop; }

void DoubleCubes::ChangeType(int a, int b) {
  Cube* first = myFirstCubeScript.get();
  Cube* second = mySecondCubeScript.get();
  // Both tiles or neither, so a piece is never left half changed.
  if (!first || !second) return;
  first->Generate(CUBE_GENERATE_MODE::NEXT, static_cast<CUBE_TYPE>(a), -1);
  second->Generate(CUBE_GENERATE_MODE::NEXT, static_cast<CUBE_TYPE>(b), -1);
}

// An entry is null when its tile is gone.
std::vector<Cube*> DoubleCubes::Tiles() const { return {myFirstCubeScript.get(), mySecondCubeScript.get()}; }

void DoubleCubes::OnTaken() {
  if (GameMng* g = gameMng.get()) g->HideRotate();
}

void DoubleCubes::OnRefused() {
  if (GameMng* g = gameMng.get()) g->ShowRotate();
}

void DoubleCubes::OnEndDrag() { DropTiles(gameMng.get()); }

void DoubleCubes::OnDrop() { log::Debug("DoubleCubes OnDrop"); }

void DoubleCubes::OnPointerClick() {
  log::Debug("DoubleCubes tapped");
  // A tap during a turn would add another -90 to it. The turn begins with the tween's start, not
  // in this call, which is why BoardKeys remembers for a frame that it asked.
  if (draging || rotating) return;
  if (SoundMng* sound = SoundMng::Instance()) sound->PlaySoundEffect(Common::SoundEffectType::ROTATE);
  auto self = ref(this);
  scene()
      .tweens()
      .RotateAdd(object(), -90.f, 0.1)
      .OnStart([self] {
        if (DoubleCubes* d = self.get()) d->RotateStart();
      })
      .OnComplete([self] {
        if (DoubleCubes* d = self.get()) d->RotateEnd();
      });
  const float r = object().rotation();
  // The time matches the piece's own 0.1, so faces and piece finish together.
  if (Cube* c = myFirstCubeScript.get()) c->Rotate(0.1f, r);
  if (Cube* c = mySecondCubeScript.get()) c->Rotate(0.1f, r);
}
