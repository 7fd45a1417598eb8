// A board cell or a tile of a piece: its value and the parts that show it
// (background with the value's picture, shadow, number, Invisible cover).
#pragma once

#include <vector>

#include "board/types.h"
#include "platform/core/object.h"

namespace tessoro::platform {
struct Sprite;
}

class GameMng;

class Cube : public tessoro::platform::Component {
 public:
  using Color = tessoro::platform::Color;
  using ObjectRef = tessoro::platform::ObjectRef;

  Cube();

  tessoro::platform::Ref<GameMng> gameMng;
  Common::CUBE_TYPE type = Common::CUBE_TYPE::ZERO;
  Color myColor{};
  std::vector<tessoro::platform::Sprite*> cubeSprites;
  tessoro::platform::Vec2 coordinate{};
  ObjectRef bg, shadow, number, invisible;

  void Bind(tessoro::platform::Fields& f) override;

  // Sets the value for the reason given; a NEXT tile (a new piece's, its
  // value drawn by the controller) grows in. The last argument is unused.
  void Generate(Common::CUBE_GENERATE_MODE mode, Common::CUBE_TYPE changeTo, int kickout);
  static Color TypeToColor(Common::CUBE_TYPE _type);
  void ChangeColor(Color destColor, float time);
  void TurnNormal();
  void TurnInvisible();
  void ShowShadow();
  void HideShadow();
  void Rotate(float time, float rotateTo);
  void RotateBegin(float time);

  // The background's displayed bounds: the cell's hit area.
  tessoro::platform::Rect HitArea() const;

 private:
  void ChangeTo(Common::CUBE_TYPE _type);
  void OnColorUpdated(Color color);
  void RotateEnd(float rotateTo);
};
