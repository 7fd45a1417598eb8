// A piece of one tile, dragged from its offer place onto an empty cell.
#pragma once

#include "board/types.h"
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

  // Shows the piece's tile with the value the controller drew for it.
  void Generate(Common::CUBE_TYPE value);
  // What a drag that ends with the tile over `at` does (the keyboard's
  // Enter): the same drop test, the same refusal.
  void DropOver(Vec3 at);
  // A drag is under way (the landing preview follows it).
  bool dragging() const { return dragging_; }

 private:
  void Lift(float lift);
  float lift_ = 1.8f;  // the lift of the drag under way
  bool dragging_ = false;
};

// The pointer's world point through the main camera (depth 0).
tessoro::platform::Vec3 PointerWorld(tessoro::platform::Engine& engine);

// How far a dragged piece or the bomb stands above where it was taken hold
// of (at world height grabY; lowestY its lowest edge). On touch `offset`, so
// that the finger does not hide it; with a mouse only as far as keeps the
// cursor just below it: the cursor hides little, and the nearer the hand is
// to what the eye aims, the fewer first drops miss.
float DragLift(tessoro::platform::Engine& engine, float offset, float grabY, float lowestY);
inline constexpr float kCursorClearance = 0.1f;
