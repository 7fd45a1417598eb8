// A piece of two tiles one cell apart; a tap turns it a quarter turn.
#pragma once

#include "platform/core/object.h"

class GameMng;
class Cube;

class DoubleCubes : public tessoro::platform::Component {
 public:
  using Vec3 = tessoro::platform::Vec3;
  DoubleCubes();

  tessoro::platform::Ref<GameMng> gameMng;
  tessoro::platform::Ref<Cube> myFirstCubeScript;
  tessoro::platform::Ref<Cube> mySecondCubeScript;
  bool draging = false;
  bool rotating = false;
  Vec3 _startPosition{};
  Vec3 _offsetToMouse{};
  float offset = 1.8f;

  void Bind(tessoro::platform::Fields& f) override;
  int PointerMask() const override;
  void OnBeginDrag() override;
  void OnDrag() override;
  void OnEndDrag() override;
  void OnDrop() override;
  void OnPointerClick() override;

  // Shows the two tiles with the values the controller drew for them.
  void ChangeType(int a, int b);
  // What a drag that ends with tile 1 over `at` does (the keyboard's Enter);
  // tile 2 lands where the piece's turn puts it.
  void DropOver(Vec3 at);

 private:
  void RotateStart() { rotating = true; }
  void RotateEnd() { rotating = false; }
  bool CheckContains(Cube*& firstCube, Cube*& secondCube);
  void Lift(float lift);
  float lift_ = 1.8f;  // the lift of the drag under way
};
