// The one renderer of the game, over an SDL_Renderer: a window's renderer on
// the desktop, SDL's software renderer on a surface when headless. Both draw
// the same frame with the same code; only where the pixels go differs.
//
// A frame is recorded first (Clear, then the draw calls) and drawn at
// EndFrame only where it differs from the frame before: a picture that did
// not change costs no drawing and no present. Where the output keeps its
// pixels between frames (the software renderer), only the changed regions
// are drawn again and presented; elsewhere a changed frame is drawn whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/math.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
struct SDL_Vertex;
struct SDL_Rect;
struct SDL_FRect;

namespace tessoro::platform {

struct Sprite;
class Resources;

class Renderer {
 public:
  Renderer(SDL_Renderer* r, Resources& res, Vec2 designSize);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  SDL_Renderer* sdl() const { return r_; }
  Resources& resources() const { return res_; }
  Vec2 designSize() const { return design_; }
  // Output pixels per design pixel (2 on a HiDPI window twice the design size).
  float outputScale() const;

  // Starts recording a frame cleared to c.
  void Clear(Color c);
  // Draws the sprite's quad given in local units [x, x+w] × [y, y+h] through
  // `toScreen` (local units → design pixels, y up). uv: sub-rectangle of the
  // image in [0, 1] (y down, image space).
  void DrawSprite(Sprite& s, const Affine& toScreen, Rect local, Color tint, Rect uv = {0, 0, 1, 1});
  // Nine-slice: the border keeps its size (in design px: border / pxPerUnit).
  void DrawSliced(Sprite& s, const Affine& toScreen, Rect local, Color tint, float imagePxPerUnit);
  void DrawTexture(SDL_Texture* t, const Affine& toScreen, Rect local, Color tint);
  void DrawRect(const Affine& toScreen, Rect local, Color c);
  // Draws what changed since the last frame drawn (everything when `full`,
  // or when the output lost its pixels). False when nothing changed.
  bool EndFrame(bool full = false);
  // Shows what EndFrame drew.
  void Present();
  bool SavePng(const std::filesystem::path& file, std::string* error);

  // The window whose surface the software renderer draws into: its changed
  // regions alone are then copied to the screen. Without one, Present shows
  // the whole output.
  void SetWindowSurface(SDL_Window* w) { window_ = w; }
  // The sprite that fills the bars beside (or above) the design area of a
  // window of another shape; "" keeps them black. Drawn on whole redraws only.
  void SetLetterboxSprite(std::string name) { letterbox_ = std::move(name); }
  // The output lost its pixels (window resized, device reset).
  void Invalidate() { lost_ = true; }
  // Output pixels drawn by the last EndFrame, and the quads drawn for them
  // (into the still layer too, never its copy), for the frame statistics.
  double lastDrawnArea() const { return drawnArea_; }
  std::size_t lastDrawnQuads() const { return drawnQuads_; }

 private:
  struct Frames;
  void Record(SDL_Texture* t, const SDL_Vertex* quad);  // four vertices
  std::uint64_t Serial(SDL_Texture* t);
  // One recorded command; `unscaledTarget` when drawing into the still layer.
  void Draw(const void* command, float scale, bool unscaledTarget = false);
  // Brings the still layer up to date and marks the commands it holds;
  // false when it holds none.
  bool StillLayer(float scale);
  void CopyLayer(const SDL_FRect& area, float scale);
  void FillLetterbox();
  bool DrawAligned(SDL_Texture* texture, const SDL_Vertex* quad, float scale, float unit);
  bool DrawQuad(SDL_Texture* texture, const SDL_Vertex* quad, float scale, float unit);
  // A rectangle of output pixels as the copy call takes it, in `unit`s.
  SDL_FRect Placed(const SDL_Rect& px, float unit) const;
  bool KeepsPixels() const;
  SDL_Rect ToOutput(const SDL_FRect& r) const;

  SDL_Renderer* r_;
  Resources& res_;
  std::string letterbox_;
  Vec2 design_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Frames> frames_;
  bool lost_ = true;
  // Where the output in hand starts in output pixels, for Placed.
  struct Origin {
    int x = 0, y = 0;
  } origin_;
  double drawnArea_ = 0;
  std::size_t drawnQuads_ = 0;
};

}  // namespace tessoro::platform
