// The one renderer of the game, over an SDL_Renderer: a window's renderer on
// the desktop, SDL's software renderer on a surface when headless. Both draw
// the same frame with the same code; only where the pixels go differs.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace tessoro::platform {

struct Sprite;
class Resources;

class Renderer {
 public:
  Renderer(SDL_Renderer* r, Resources& res, Vec2 designSize);
  SDL_Renderer* sdl() const { return r_; }
  Resources& resources() const { return res_; }
  Vec2 designSize() const { return design_; }
  // Output pixels per design pixel (2 on a HiDPI window twice the design size).
  float outputScale() const;

  void Clear(Color c);
  // Draws the sprite's quad given in local units [x, x+w] × [y, y+h] through
  // `toScreen` (local units → design pixels, y up). uv: sub-rectangle of the
  // image in [0, 1] (y down, image space).
  void DrawSprite(Sprite& s, const Affine& toScreen, Rect local, Color tint, Rect uv = {0, 0, 1, 1});
  // Nine-slice: the border keeps its size (in design px: border / pxPerUnit).
  void DrawSliced(Sprite& s, const Affine& toScreen, Rect local, Color tint, float imagePxPerUnit);
  void DrawTexture(SDL_Texture* t, const Affine& toScreen, Rect local, Color tint);
  void DrawRect(const Affine& toScreen, Rect local, Color c);
  void Present();
  bool SavePng(const std::filesystem::path& file, std::string* error);

 private:
  SDL_Renderer* r_;
  Resources& res_;
  Vec2 design_;
};

}  // namespace tessoro::platform
