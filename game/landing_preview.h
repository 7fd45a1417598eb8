// Lights the cells a dragged piece would land on (the bomb: the block it
// would clear), and those the piece on offer would take at the keyboard's
// target. Nothing is lit where the drop would be refused.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

class BoardKeys;
class Cube;
class DragBombBtn;
class GameMng;

namespace tessoro::platform {
struct Sprite;
class SpriteRenderer;
}  // namespace tessoro::platform

class LandingPreview : public tessoro::platform::Component {
 public:
  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void LateUpdate() override;

  // The board indices lit now, for the console.
  const std::vector<int>& lit() const { return lit_; }

 private:
  std::vector<Cube*> Cells(GameMng& g, bool& bomb) const;
  void Light(const std::vector<Cube*>& cells, bool bomb);

  tessoro::platform::Sprite* sprite_ = nullptr;
  tessoro::platform::Color pieceColor_, bombColor_;
  int order_ = 4;
  tessoro::platform::Ref<DragBombBtn> bomb_;
  tessoro::platform::Ref<BoardKeys> keys_;
  std::vector<tessoro::platform::Ref<tessoro::platform::SpriteRenderer>> marks_;
  std::vector<int> lit_;
};
