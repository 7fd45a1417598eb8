// The renderer's backend over an SDL_Renderer: a window's renderer, or SDL's
// software renderer on a surface. On the software renderer a quad is drawn
// from a copy made once at its output size (scaled, turned, tinted), since
// SDL resamples and modulates every pixel on every draw otherwise.
//
// It does not own the SDL_Renderer or the window, does not choose a
// renderer, and does not handle a lost device beyond what the renderer's
// Invalidate asks for.
#pragma once

#include <memory>

#include "platform/render/render_backend.h"

struct SDL_FRect;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace tessoro::platform {

class SdlRenderBackend final : public RenderBackend {
 public:
  // Draws into `r` (kept by the caller, alive while this is), whose output
  // shows the design area of `designSize` design pixels.
  SdlRenderBackend(SDL_Renderer* r, Vec2 designSize);
  ~SdlRenderBackend() override;
  SdlRenderBackend(const SdlRenderBackend&) = delete;
  SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

  // The window whose surface the software renderer draws into: its changed
  // regions alone are then copied to the screen. Without one, Present shows
  // the whole output.
  void SetWindowSurface(SDL_Window* w) { window_ = w; }
  // The surface a software renderer made for one draws into (kept by the
  // caller): copies are then blended into its pixels directly, as they are
  // into the window's surface.
  void SetOutputSurface(SDL_Surface* s) { surface_ = s; }
  // The SDL texture behind one this backend made (null for null).
  static SDL_Texture* Native(Texture* t);

  std::unique_ptr<Texture> CreateTexture(const Pixels& pixels, BlendMode blend, bool linear,
                                         std::string* error) override;
  bool UpdateTexture(Texture& t, const Pixels& pixels) override;
  std::unique_ptr<Texture> CreateTarget(int w, int h) override;
  PixelRect OutputSize() const override;
  bool KeepsPixels() const override;
  void SetTarget(Texture* target) override;
  void SetClip(const PixelRect* clip) override;
  void Clear(Rgba8 c) override;
  void FillRect(const Rect& area, Rgba8 c) override;
  void DrawQuad(Texture* texture, const Vertex* quad, const QuadPlacement& placement) override;
  void Copy(Texture& texture, const PixelRect& src, const Rect& to) override;
  void CopyToOutput(Texture& texture, const Rect& to) override;
  void FrameDrawn() override;
  void Present(const std::vector<PixelRect>& changed) override;
  bool SavePng(const std::filesystem::path& file, std::string* error) override;

 private:
  struct Copies;
  // The output's pixels where drawing lands on them as they are (a software
  // renderer drawing on the output, not on a target); null otherwise.
  SDL_Surface* DirectOutput() const;
  // The part of `out` the clip leaves.
  SDL_Rect DirectClip(const SDL_Surface* out) const;
  // `from` of a target texture copied onto `to` as rows into the output's
  // pixels; false where SDL is to copy it.
  bool CopyRows(Texture& texture, const SDL_Rect& from, const SDL_FRect& to);
  SDL_Renderer* r_;
  Vec2 design_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool software_;
  std::uint64_t nextSerial_ = 1;
  Texture* target_ = nullptr;
  bool clipped_ = false;
  PixelRect clip_{};
  std::unique_ptr<Copies> copies_;
};

}  // namespace tessoro::platform
