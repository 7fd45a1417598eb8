#include "game/single_cube.h"

#include "game/cube.h"
#include "game/game_mng.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"

using namespace tessoro::platform;
using Common::CUBE_GENERATE_MODE;
using Common::CUBE_TYPE;

SingleCube::SingleCube() : gameMng(GameMng::instance) {}

void SingleCube::Bind(Fields& f) {
  myCubeScript = f.ComponentAt<Cube>("myCubeScript");
  Draggable::Bind(f);
}

void SingleCube::Generate(CUBE_TYPE value) {
  if (Cube* c = myCubeScript.get()) c->Generate(CUBE_GENERATE_MODE::NEXT, value, -1);
}

std::vector<Cube*> SingleCube::Tiles() const { return {myCubeScript.get()}; }

void SingleCube::OnEndDrag() { DropTiles(gameMng.get()); }

void SingleCube::OnDrop() { log::Debug("SingleCube OnDrop"); }
