// Play on the board by keyboard: the arrows move a target cell, Space turns
// a double piece, Enter places the piece on offer at the target, D deletes
// it and B drops the bomb on the target. Every key goes through the path the
// pointer takes (a tap, a drag's end, the delete button's click), so prices
// and rules cannot differ; and a key does nothing where the pointer could not
// reach (a panel over the board, a piece flying away).
#pragma once

#include "platform/core/object.h"

class GameMng;
class DragBombBtn;

class BoardKeys : public tessoro::platform::Component {
 public:
  using Vec3 = tessoro::platform::Vec3;

  // The target cell's coordinate, -2 … 2 each.
  int targetX = 0, targetY = 0;
  // The target is shown once a board key is used, until the pointer is.
  bool shown() const { return shown_; }

  void Bind(tessoro::platform::Fields& f) override;
  // After every Update: a focused button takes its Enter in its own Update.
  void LateUpdate() override;

 private:
  Vec3 CellPosition(GameMng& g) const;
  bool Reachable(Vec3 world, int wants, const tessoro::platform::Component* by) const;
  bool Covered(Vec3 world) const;
  void Turn(GameMng& g);
  // False while the piece is still turning: the press waits for the turn.
  bool Place(GameMng& g, bool turnAsked);
  void Delete(GameMng& g);
  void Bomb(GameMng& g);
  void Show(bool on);

  tessoro::platform::Ref<DragBombBtn> bomb_;
  unsigned pointerSeen_ = 0;
  bool used_ = false;          // a board key was pressed since the pointer moved
  bool enterPending_ = false;  // Enter came while the piece was turning
  bool turnAsked_ = false;     // a turn was asked for; its tween starts next frame
  bool shown_ = false;
};
