// A piece of one tile, dragged from its offer place onto an empty cell.
#pragma once

#include "board/types.h"
#include "game/draggable.h"

class GameMng;
class Cube;

class SingleCube : public Draggable {
 public:
  SingleCube();

  tessoro::platform::Ref<GameMng> gameMng;
  tessoro::platform::Ref<Cube> myCubeScript;

  void Bind(tessoro::platform::Fields& f) override;
  void OnEndDrag() override;
  void OnDrop() override;

  // Shows the piece's tile with the value the controller drew for it.
  void Generate(Common::CUBE_TYPE value);
  std::vector<Cube*> Tiles() const override;
};
