// A piece of one tile, dragged from its offer place onto an empty cell.
#pragma once

#include "platform/core/object.h"

class GameMng;
class Cube;

class SingleCube : public tessoro::platform::Component {
 public:
  using Vec3 = tessoro::platform::Vec3;
  SingleCube();

  tessoro::platform::Ref<GameMng> gameMng;
  tessoro::platform::Ref<Cube> myCubeScript;
  Vec3 _startPosition{};
  Vec3 _offsetToMouse{};
  float offset = 1.8f;

  void Bind(tessoro::platform::Fields& f) override;
  int PointerMask() const override;
  void OnBeginDrag() override;
  void OnDrag() override;
  void OnEndDrag() override;
  void OnDrop() override;

  void Generate();
  // What a drag that ends with the tile over `at` does (the keyboard's
  // Enter): the same drop test, the same refusal.
  void DropOver(Vec3 at);

 private:
  void Lift();
};

// The pointer's world point through the main camera (depth 0).
tessoro::platform::Vec3 PointerWorld(tessoro::platform::Engine& engine);
