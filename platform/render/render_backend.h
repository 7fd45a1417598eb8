// What the renderer needs from whatever puts pixels on the screen: textures,
// a quad, a clip, a target to draw into and a present. The frame recording,
// the changed regions and the still layer live above it (renderer.h), the
// same for every backend; nothing here names a library's types.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/pixels.h"

namespace tessoro::platform {

enum class BlendMode : std::uint8_t { kNone, kBlend };

struct Rgba8 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(Rgba8, Rgba8) = default;
};

// Whole pixels of the output or of a target texture.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// A quad's corner: where it lands (pixels of the current target, y down),
// its colour and where it samples the texture ([0, 1], y down).
struct Vertex {
  Vec2 position;
  Rgba8 color;
  Vec2 uv;
};

// A texture made by a backend; freed with it. `serial` tells a texture from
// one made later at the same address.
class Texture {
 public:
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint64_t serial() const { return serial_; }

 protected:
  Texture(int w, int h, std::uint64_t serial) : width_(w), height_(h), serial_(serial) {}

 private:
  int width_, height_;
  std::uint64_t serial_;
};

// How a recorded quad is placed: `scale` output pixels per design pixel
// where the backend draws copies at their output size (0 where it scales
// for free), `unit` what one position unit is in output pixels (1 on a
// target, `scale` on the output), and where the design area starts in the
// output. `onTarget`: positions are design pixels to be scaled by `scale`.
struct QuadPlacement {
  float scale = 0;
  float unit = 1;
  int originX = 0, originY = 0;
  bool onTarget = false;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  // A texture of `pixels`, drawn as `blend` says; `linear` filters it when
  // scaled (else the backend's default). Null with *error on failure.
  virtual std::unique_ptr<Texture> CreateTexture(const Pixels& pixels, BlendMode blend, bool linear,
                                                 std::string* error) = 0;
  // Replaces the pixels of a texture made by CreateTexture, of its size.
  virtual bool UpdateTexture(Texture& t, const Pixels& pixels) = 0;
  // An opaque texture of w × h to draw into; null when it cannot be made.
  virtual std::unique_ptr<Texture> CreateTarget(int w, int h) = 0;

  // Output pixels.
  virtual PixelRect OutputSize() const = 0;
  // The output keeps its pixels from one present to the next, so a frame
  // need only draw what changed; and copies are drawn at output size.
  virtual bool KeepsPixels() const = 0;

  // Where the calls below draw: `target`, or the output (null), whose
  // positions are design pixels.
  virtual void SetTarget(Texture* target) = 0;
  // Limits drawing to `clip` (pixels of the current target); null: none.
  virtual void SetClip(const PixelRect* clip) = 0;
  // The whole target in one colour.
  virtual void Clear(Rgba8 c) = 0;
  virtual void FillRect(const Rect& area, Rgba8 c) = 0;
  // Four corners in order (texture null: a plain colour), blended.
  virtual void DrawQuad(Texture* texture, const Vertex* quad, const QuadPlacement& placement) = 0;
  // `src` of the texture onto `to`, unblended when the texture is opaque.
  virtual void Copy(Texture& texture, const PixelRect& src, const Rect& to) = 0;
  // The whole texture onto `to` in output pixels, outside the design area's
  // scaling (the letterbox art).
  virtual void CopyToOutput(Texture& texture, const Rect& to) = 0;
  // A frame is drawn: caches of drawn copies age.
  virtual void FrameDrawn() = 0;
  // Shows the output: only `changed` where it keeps its pixels and can show
  // part of it, else the whole.
  virtual void Present(const std::vector<PixelRect>& changed) = 0;
  // The whole output, letterbox included, as a PNG file.
  virtual bool SavePng(const std::filesystem::path& file, std::string* error) = 0;
};

}  // namespace tessoro::platform
