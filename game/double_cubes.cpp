#include "game/double_cubes.h"

#include <algorithm>

#include "economy/sound_mng.h"
#include "game/cube.h"
#include "game/game_mng.h"
#include "game/landing.h"
#include "game/single_cube.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"

using namespace tessoro::platform;
using Common::CUBE_GENERATE_MODE;
using Common::CUBE_TYPE;

DoubleCubes::DoubleCubes() : gameMng(GameMng::instance) {}

void DoubleCubes::Bind(Fields& f) {
  myFirstCubeScript = f.ComponentAt<Cube>("myFirstCubeScript");
  mySecondCubeScript = f.ComponentAt<Cube>("mySecondCubeScript");
  offset = f.FloatOr("offset", offset);
}

int DoubleCubes::PointerMask() const { return kWantsClick | kWantsDrag | kWantsDrop; }

void DoubleCubes::ChangeType(int a, int b) {
  Cube* first = myFirstCubeScript.get();
  Cube* second = mySecondCubeScript.get();
  if (!first || !second) return;
  first->Generate(CUBE_GENERATE_MODE::NEXT, static_cast<CUBE_TYPE>(a), -1);
  second->Generate(CUBE_GENERATE_MODE::NEXT, static_cast<CUBE_TYPE>(b), -1);
}

void DoubleCubes::Lift(float lift) {
  draging = true;
  lift_ = lift;
  const Vec3 p = object().position();
  _startPosition = {p.x, p.y + lift_, p.z};
  if (GameMng* g = gameMng.get()) g->HideRotate();
}

void DoubleCubes::OnBeginDrag() {
  const Vec3 w = PointerWorld(engine());
  Cube* first = myFirstCubeScript.get();
  Cube* second = mySecondCubeScript.get();
  const float lowest = first && second ? std::min(first->HitArea().y, second->HitArea().y) : w.y;
  Lift(first && second ? DragLift(engine(), offset, w.y, lowest) : offset);
  _offsetToMouse = _startPosition - w;
}

void DoubleCubes::DropOver(Vec3 at) {
  Cube* first = myFirstCubeScript.get();
  if (!first || rotating) return;
  Lift(offset);
  object().SetPosition(object().position() + (at - first->object().position()));
  OnEndDrag();
}

void DoubleCubes::OnDrag() {
  if (engine().input().touchCount() > 1) return;
  object().SetPosition(PointerWorld(engine()) + _offsetToMouse);
}

bool DoubleCubes::CheckContains(Cube*& firstCube, Cube*& secondCube) {
  GameMng* g = gameMng.get();
  Cube* first = myFirstCubeScript.get();
  Cube* second = mySecondCubeScript.get();
  if (!g || !first || !second) return false;
  const Vec3 p1 = first->object().position();
  const Vec3 p2 = second->object().position();
  const auto cells = landing::ForPiece(g->cubeList, {{p1.x, p1.y}, {p2.x, p2.y}});
  if (!cells) return false;
  firstCube = (*cells)[0];
  secondCube = (*cells)[1];
  return true;
}

void DoubleCubes::OnEndDrag() {
  GameMng* g = gameMng.get();
  Cube* first = myFirstCubeScript.get();
  Cube* second = mySecondCubeScript.get();
  if (!g || !first || !second) return;
  SoundMng* sound = SoundMng::Instance();
  Cube* firstCube = nullptr;
  Cube* secondCube = nullptr;
  // Once the game's end has begun the board takes no drop: the piece goes back.
  if (!g->InPlay() || !CheckContains(firstCube, secondCube)) {
    if (sound) sound->PlaySoundEffect(Common::SoundEffectType::CANNOTDROP);
    object().SetPosition({_startPosition.x, _startPosition.y - lift_, _startPosition.z});
    draging = false;
    g->ShowRotate();
    return;
  }
  first->object().SetPosition(firstCube->object().position());
  firstCube->Generate(CUBE_GENERATE_MODE::DRAGANDDROP, first->type, -1);
  second->object().SetPosition(secondCube->object().position());
  secondCube->Generate(CUBE_GENERATE_MODE::DRAGANDDROP, second->type, -1);
  _offsetToMouse = {};
  scene().Destroy(&object());
  if (sound) sound->PlaySoundEffect(Common::SoundEffectType::DROP);
  // The lower value gets the first chance to merge.
  if (firstCube->type < secondCube->type) {
    g->waitingProcessCubeList.push_back(firstCube->ref(firstCube));
    g->waitingProcessCubeList.push_back(secondCube->ref(secondCube));
  } else if (secondCube->type < firstCube->type) {
    g->waitingProcessCubeList.push_back(secondCube->ref(secondCube));
    g->waitingProcessCubeList.push_back(firstCube->ref(firstCube));
  }
  g->StartDropResolution();
}

void DoubleCubes::OnDrop() { log::Debug("DoubleCubes OnDrop"); }

void DoubleCubes::OnPointerClick() {
  log::Debug("DoubleCubes tapped");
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
  if (Cube* c = myFirstCubeScript.get()) c->Rotate(0.1f, r);
  if (Cube* c = mySecondCubeScript.get()) c->Rotate(0.1f, r);
}
