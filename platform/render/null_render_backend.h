// A renderer's backend that draws nothing: textures are sizes without
// pixels, every draw is dropped, and it behaves as an output that keeps its
// pixels (as the software renderer does), so the renderer's frame
// statistics come out as they would with pixels. For runs that never look
// at the picture.
//
// It does not keep pixels, cannot save a picture and shows nothing.
#pragma once

#include "platform/render/render_backend.h"

namespace tessoro::platform {

class NullRenderBackend final : public RenderBackend {
 public:
  // An output of w × h pixels.
  NullRenderBackend(int w, int h) : w_(w), h_(h) {}

  std::unique_ptr<Texture> CreateTexture(const Pixels& pixels, BlendMode blend, bool linear,
                                         std::string* error) override;
  bool UpdateTexture(Texture& t, const Pixels& pixels) override;
  std::unique_ptr<Texture> CreateTarget(int w, int h) override;
  PixelRect OutputSize() const override { return {0, 0, w_, h_}; }
  bool KeepsPixels() const override { return true; }
  void SetTarget(Texture*) override {}
  void SetClip(const PixelRect*) override {}
  void Clear(Rgba8) override {}
  void FillRect(const Rect&, Rgba8) override {}
  void DrawQuad(Texture*, const Vertex*, const QuadPlacement&) override {}
  void Copy(Texture&, const PixelRect&, const Rect&) override {}
  void CopyToOutput(Texture&, const Rect&) override {}
  void FrameDrawn() override {}
  void Present(const std::vector<PixelRect>&) override {}
  bool SavePng(const std::filesystem::path& file, std::string* error) override;

 private:
  int w_, h_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace tessoro::platform
