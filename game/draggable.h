// What the three dragged things (the single piece, the double piece and the
// bomb button) share: taking hold with a lift, following the pointer, going
// back home, the keyboard's drop, and the tiles the landing preview lights.
// Each keeps only what differs: when it may be taken, and what a release does.
#pragma once

#include <vector>

#include "platform/core/object.h"

class Cube;
class GameMng;

class Draggable : public tessoro::platform::Component {
 public:
  using Vec3 = tessoro::platform::Vec3;

  Vec3 _startPosition{};
  Vec3 _offsetToMouse{};
  float offset = 1.8f;
  // A drag is under way (the game's own spelling).
  bool draging = false;

  void Bind(tessoro::platform::Fields& f) override;
  int PointerMask() const override;
  void OnBeginDrag() override;
  void OnDrag() override;

  // What a drag released with its anchor over `at` does (the keyboard's
  // Enter or B): the same test, the same refusal.
  void DropOver(Vec3 at);
  bool dragging() const { return draging; }
  // The tiles that must each land in an empty cell; none for the bomb.
  virtual std::vector<Cube*> Tiles() const { return {}; }
  // Half way through a turn: no drop by key, nothing to preview.
  virtual bool Turning() const { return false; }

 protected:
  // Whether a drag may begin now; false leaves it where it is.
  virtual bool MayTake() { return true; }
  virtual void OnTaken() {}
  // Whether a move of the drag under way moves it.
  virtual bool Follows() { return true; }
  // What a keyboard drop puts over its cell: the first tile.
  virtual const tessoro::platform::Object* Anchor() const;
  // The lowest edge (world y) of what is held, for a mouse's lift: that of
  // the tiles. False: nothing to measure, the touch lift serves.
  virtual bool LowestEdge(float& y) const;
  // A piece's drop refused, after it went home.
  virtual void OnRefused() {}

  // Taken hold of, `lift` above where it rests; false when it may not be.
  bool TakeHold(float lift);
  void PutBack();
  // A piece released: its tiles land on the cells under them, or the piece
  // goes home. The lower value gets the first chance to merge.
  void DropTiles(GameMng* g);

 private:
  float lift_ = 1.8f;  // the lift of the drag under way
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
