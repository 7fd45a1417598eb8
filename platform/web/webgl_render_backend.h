// Drawing on the page's canvas with WebGL 1 (on ?draw=webgl; Canvas 2D
// costs less where the browser draws WebGL on the CPU): textures, render targets as
// framebuffers, the design area scaled to the canvas and letterboxed.
// Quads are gathered into one vertex buffer while they share a texture and
// a blend, and drawn with one call per run. The drawing buffer is kept
// from one frame to the next, so the renderer redraws only what changed,
// starting from its still layer. The backing store follows the canvas's
// size on the page, but never beyond the art's own size (twice the design):
// a denser screen is scaled up by the browser. A lost WebGL context stops
// the drawing; when the browser gives it back, the GL objects are made
// again and the page is told to remake every texture.
#pragma once

#include <emscripten/html5_webgl.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/web/page_canvas.h"

namespace tessoro::platform {

class WebGlRenderBackend final : public PageCanvas {
 public:
  // On the canvas named by a CSS selector ("#canvas"); ok() says whether
  // WebGL was there, error() why not.
  WebGlRenderBackend(const std::string& canvas, Vec2 designSize);
  ~WebGlRenderBackend() override;
  bool ok() const { return context_ > 0 && program_ != 0 && !lost_; }
  const std::string& error() const { return error_; }
  bool FitToPage() override;
  bool lost() const override { return lost_; }
  void OnRestored(std::function<void()> f) override { onRestored_ = std::move(f); }
  // Draw calls of the last drawn frame.
  std::size_t lastDrawCalls() const { return lastCalls_; }

  std::unique_ptr<Texture> CreateTexture(const Pixels& pixels, BlendMode blend, bool linear,
                                         std::string* error) override;
  bool UpdateTexture(Texture& t, const Pixels& pixels) override;
  std::unique_ptr<Texture> CreateTarget(int w, int h) override;
  PixelRect OutputSize() const override { return {0, 0, width_, height_}; }
  bool KeepsPixels() const override { return true; }
  void SetTarget(Texture* target) override;
  void SetClip(const PixelRect* clip) override;
  void Clear(Rgba8 c) override;
  void FillRect(const Rect& area, Rgba8 c) override;
  void DrawQuad(Texture* texture, const Vertex* quad, const QuadPlacement& placement) override;
  void Copy(Texture& texture, const PixelRect& src, const Rect& to) override;
  void CopyToOutput(Texture& texture, const Rect& to) override;
  void FrameDrawn() override;
  void Present(const std::vector<PixelRect>&) override { Flush(); }
  bool SavePng(const std::filesystem::path& file, std::string* error) override;

  // What textures made here share with it: the context they belong to
  // (a texture of a lost context has nothing left to delete) and the
  // backend, so that a texture freed while quads wait to be drawn from it
  // has them drawn first.
  // Draws the queued quads if they sample `texture` (about to change or go).
  void FlushIfUsing(unsigned texture);
  struct Shared {
    WebGlRenderBackend* backend = nullptr;
    unsigned context = 0;
  };

 private:
  struct GlVertex;
  // The program, buffers and the white texel, in the current context.
  bool MakeObjects();
  // Where drawing goes now: the output's design area or a target's pixels.
  void Place();
  // Queues a quad; a quad of another texture or blend draws what is queued.
  void Queue(unsigned texture, bool swizzle, bool blend, const GlVertex* v);
  void Flush();
  float OutputScale() const;
  static EM_BOOL OnLost(int, const void*, void* self);
  static EM_BOOL Restored(int, const void*, void* self);

  std::string canvas_, error_;
  Vec2 design_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  unsigned program_ = 0, buffer_ = 0, indices_ = 0, white_ = 0;
  int uPlace_ = -1, uTexture_ = -1, uSwizzle_ = -1;
  int width_ = 1, height_ = 1;
  Texture* target_ = nullptr;
  bool clipped_ = false;
  PixelRect clip_{};
  std::uint64_t nextSerial_ = 1;
  std::shared_ptr<Shared> shared_;
  bool lost_ = false;
  std::function<void()> onRestored_;
  // The run of quads waiting to be drawn, and what they share.
  std::vector<GlVertex> batch_;
  unsigned batchTexture_ = 0;
  bool batchSwizzle_ = false, batchBlend_ = false;
  // What GL has now, so that a run does not set it again.
  int blendOn_ = -1;
  float swizzleNow_ = -1;
  std::size_t calls_ = 0, lastCalls_ = 0;
};

}  // namespace tessoro::platform
