// The bomb tool: a button dragged onto the board that blows up the cell under
// it and its neighbours; and the two price labels of the tools.
#pragma once

#include "platform/core/object.h"

class DragBombBtn : public tessoro::platform::Component {
 public:
  using Vec3 = tessoro::platform::Vec3;
  DragBombBtn();

  bool canDrag = false;
  Vec3 _startPosition{};
  Vec3 _offsetToMouse{};
  float offset = 1.8f;

  void Bind(tessoro::platform::Fields& f) override;
  int PointerMask() const override;
  void Update() override;
  void OnBeginDrag() override;
  void OnDrag() override;
  void OnEndDrag() override;
  void OnDrop() override;
  // What a drag released over `at` does (the keyboard's B): the same price,
  // the same store when it cannot be paid, the same refusal off the cells.
  void DropOver(Vec3 at);
  // A paid-for drag is under way (the landing preview follows it).
  bool dragging() const { return dragging_; }

 private:
  // A drag's start; false when the balance does not cover the price (the
  // store opens instead).
  bool Arm(float lift);
  void PutBack();
  float lift_ = 1.8f;  // the lift of the drag under way
  bool dragging_ = false;  // this drag began with the bomb affordable
};

class UpdateDeleteNeedCoins : public tessoro::platform::Component {
 public:
  void Update() override;
};

class UpdateBombNeedCoins : public tessoro::platform::Component {
 public:
  void Update() override;
};
