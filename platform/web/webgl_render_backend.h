// Drawing on the page's canvas with WebGL 1: textures, quads blended as
// they come, render targets as framebuffers, the design area scaled to the
// canvas and letterboxed. The drawing buffer is not kept from one frame to
// the next (the browser may swap it), so every drawn frame is drawn whole,
// as on the desktop's GPU renderer. It does not: batch quads, survive a lost
// WebGL context (the page must be reloaded), or draw without WebGL.
#pragma once

#include <emscripten/html5_webgl.h>

#include <string>

#include "platform/core/math.h"
#include "platform/render/render_backend.h"

namespace tessoro::platform {

class WebGlRenderBackend final : public RenderBackend {
 public:
  // On the canvas named by a CSS selector ("#canvas"); ok() says whether
  // WebGL was there, error() why not.
  WebGlRenderBackend(const std::string& canvas, Vec2 designSize);
  ~WebGlRenderBackend() override;
  bool ok() const { return context_ > 0 && program_ != 0; }
  const std::string& error() const { return error_; }
  // The canvas's drawing buffer follows its size on the page (CSS pixels
  // times the device's pixel ratio); true when it changed.
  bool FitToPage();

  std::unique_ptr<Texture> CreateTexture(const Pixels& pixels, BlendMode blend, bool linear,
                                         std::string* error) override;
  bool UpdateTexture(Texture& t, const Pixels& pixels) override;
  std::unique_ptr<Texture> CreateTarget(int w, int h) override;
  PixelRect OutputSize() const override { return {0, 0, width_, height_}; }
  bool KeepsPixels() const override { return false; }
  void SetTarget(Texture* target) override;
  void SetClip(const PixelRect* clip) override;
  void Clear(Rgba8 c) override;
  void FillRect(const Rect& area, Rgba8 c) override;
  void DrawQuad(Texture* texture, const Vertex* quad, const QuadPlacement& placement) override;
  void Copy(Texture& texture, const PixelRect& src, const Rect& to) override;
  void CopyToOutput(Texture& texture, const Rect& to) override;
  void FrameDrawn() override {}
  void Present(const std::vector<PixelRect>&) override {}
  bool SavePng(const std::filesystem::path& file, std::string* error) override;

 private:
  struct GlVertex;
  // Where drawing goes now: the output's design area or a target's pixels.
  void Place();
  void Draw(unsigned texture, bool swizzle, bool blend, const GlVertex* v);

  std::string canvas_, error_;
  Vec2 design_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  unsigned program_ = 0, buffer_ = 0, white_ = 0;
  int uPlace_ = -1, uTexture_ = -1, uSwizzle_ = -1;
  int width_ = 1, height_ = 1;
  Texture* target_ = nullptr;
  bool clipped_ = false;
  PixelRect clip_{};
  std::uint64_t nextSerial_ = 1;
};

}  // namespace tessoro::platform
