// The bomb tool: a button dragged onto the board that blows up the cell under
// it and its neighbours; and the two price labels of the tools.
#pragma once

#include "game/draggable.h"

class DragBombBtn : public Draggable {
 public:
  DragBombBtn();

  bool canDrag = false;

  void Update() override;
  void OnEndDrag() override;
  void OnDrop() override;

 protected:
  // False when the balance does not cover the price (the store opens instead).
  bool MayTake() override;
  bool Follows() override;
  const tessoro::platform::Object* Anchor() const override { return &object(); }
  // The picture's edge: its pick-up box is larger.
  bool LowestEdge(float& y) const override;
};

class UpdateDeleteNeedCoins : public tessoro::platform::Component {
 public:
  void Update() override;
};

class UpdateBombNeedCoins : public tessoro::platform::Component {
 public:
  void Update() override;
};
