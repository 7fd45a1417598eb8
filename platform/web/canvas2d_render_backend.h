// Drawing on the page's canvas with Canvas 2D: a texture is a canvas of its
// own, a quad is drawImage under the quad's transform (a tinted one draws a
// copy tinted once and kept), a target is a canvas too. A 2D canvas keeps
// its pixels, so the renderer redraws only what changed over its still
// layer. The backing store is sized as for WebGL (page_canvas.h). A lost
// canvas (a GPU reset) stops the drawing until the page's canvas is back;
// then every texture is made again and the picture drawn whole.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/math.h"
#include "platform/web/page_canvas.h"

namespace tessoro::platform {

class Canvas2dRenderBackend final : public PageCanvas {
 public:
  Canvas2dRenderBackend(const std::string& canvas, Vec2 designSize);
  ~Canvas2dRenderBackend() override;
  bool ok() const { return ok_; }

  bool FitToPage() override;
  bool lost() const override;
  void OnRestored(std::function<void()> f) override { onRestored_ = std::move(f); }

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
  void FrameDrawn() override {}
  void Present(const std::vector<PixelRect>&) override {}
  bool SavePng(const std::filesystem::path& file, std::string* error) override;

 private:
  // Canvas pixels of a position of the current target.
  Vec2 ToCanvas(Vec2 p) const;
  void ApplyClip();
  float Scale() const;
  // The page's canvas came back, or a texture's canvas was found lost:
  // every canvas made again, the picture drawn whole.
  static void Restored(void* self);

  std::string canvas_;
  Vec2 design_;
  bool ok_ = false;
  int width_ = 1, height_ = 1;
  Texture* target_ = nullptr;
  bool clipped_ = false;
  PixelRect clip_{};
  std::uint64_t nextSerial_ = 1;
  int gen_ = 0;  // the canvases' generation, one more at each restore
  std::function<void()> onRestored_;
};

}  // namespace tessoro::platform
