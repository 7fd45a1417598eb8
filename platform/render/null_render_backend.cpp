/*
 * Supplies textures that carry only a size and a serial, and refuses to save a picture.
 * CreateTexture and CreateTarget draw serials from one counter, so no two textures of a backend
 * share one.
 */
#include "platform/render/null_render_backend.h"

namespace tessoro::platform {

namespace {

class NullTexture final : public Texture {
 public:
  // Texture's constructor is protected; this public one lets make_unique build it.
  NullTexture(int w, int h, std::uint64_t serial) : Texture(w, h, serial) {}
};

}  // namespace

std::unique_ptr<Texture> NullRenderBackend::CreateTexture(const Pixels& pixels, BlendMode, bool, std::string* error) {
  // empty() looks at the size alone, so pixels with null data are accepted.
  if (pixels.empty()) {
    if (error) *error = "a texture of no pixels";
    return nullptr;
  }
  return std::make_unique<NullTexture>(pixels.width, pixels.height, nextSerial_++);
}

bool NullRenderBackend::UpdateTexture(Texture& t, const Pixels& pixels) {
  // Nothing is stored; only a size mismatch fails.
  return pixels.width == t.width() && pixels.height == t.height();
}

std::unique_ptr<Texture> NullRenderBackend::CreateTarget(int w, int h) {
  if (w < 1 || h < 1) return nullptr;
  return std::make_unique<NullTexture>(w, h, nextSerial_++);
}

bool NullRenderBackend::SavePng(const std::filesystem::path& file, std::string* error) {
  if (error) *error = "this run draws no pixels, so " + file.string() + " cannot show them";
  return false;
}

}  // namespace tessoro::platform
