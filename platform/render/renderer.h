// The one renderer of the game, over a RenderBackend (render_backend.h): a
// window's renderer on the desktop, a software renderer on a surface when
// headless, nothing at all for runs that never look at the picture. All of
// them record the same frame with the same code; only where the pixels go
// differs.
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
#include "platform/render/render_backend.h"

namespace tessoro::platform {

struct Sprite;
class Resources;

class Renderer {
 public:
  Renderer(std::unique_ptr<RenderBackend> backend, Resources& res, Vec2 designSize);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  RenderBackend& backend() const { return *backend_; }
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
  void DrawTexture(Texture* t, const Affine& toScreen, Rect local, Color tint);
  void DrawRect(const Affine& toScreen, Rect local, Color c);
  // Draws what changed since the last frame drawn (everything when `full`,
  // or when the output lost its pixels). False when nothing changed.
  bool EndFrame(bool full = false);
  // Shows what EndFrame drew.
  void Present();
  bool SavePng(const std::filesystem::path& file, std::string* error);

  // The sprite that fills the bars beside (or above) the design area of a
  // window of another shape; "" keeps them black. Drawn on whole redraws only.
  void SetLetterboxSprite(std::string name) { letterbox_ = std::move(name); }
  // The output lost its pixels (window resized, device reset), and with
  // them the still layer.
  void Invalidate();
  // Output pixels drawn by the last EndFrame, and the quads drawn for them
  // (into the still layer too, never its copy), for the frame statistics.
  double lastDrawnArea() const { return drawnArea_; }
  std::size_t lastDrawnQuads() const { return drawnQuads_; }

 private:
  struct Frames;
  void Record(Texture* t, const Vertex* quad);  // four vertices
  // One recorded command; `onTarget` when drawing into the still layer.
  void Draw(const void* command, float scale, bool onTarget = false);
  // Brings the still layer up to date and marks the commands it holds;
  // false when it holds none.
  bool StillLayer(float scale);
  void CopyLayer(const Rect& area, float scale);
  void FillLetterbox();
  PixelRect ToOutput(const Rect& r) const;

  std::unique_ptr<RenderBackend> backend_;
  Resources& res_;
  std::string letterbox_;
  Vec2 design_;
  std::unique_ptr<Frames> frames_;
  bool lost_ = true;
  double drawnArea_ = 0;
  std::size_t drawnQuads_ = 0;
};

}  // namespace tessoro::platform
