// A piece of two tiles one cell apart; a tap turns it a quarter turn.
#pragma once

#include "game/draggable.h"

class GameMng;
class Cube;

class DoubleCubes : public Draggable {
 public:
  DoubleCubes();

  tessoro::platform::Ref<GameMng> gameMng;
  tessoro::platform::Ref<Cube> myFirstCubeScript;
  tessoro::platform::Ref<Cube> mySecondCubeScript;
  bool rotating = false;

  void Bind(tessoro::platform::Fields& f) override;
  int PointerMask() const override;
  void OnEndDrag() override;
  void OnDrop() override;
  void OnPointerClick() override;

  // Shows the two tiles with the values the controller drew for them.
  void ChangeType(int a, int b);
  // Tile 1 first: a keyboard drop puts it over the target cell, and tile 2
  // lands where the piece's turn puts it.
  std::vector<Cube*> Tiles() const override;
  bool Turning() const override { return rotating; }

 protected:
  void OnTaken() override;
  void OnRefused() override;

 private:
  void RotateStart() { rotating = true; }
  void RotateEnd() { rotating = false; }
};
