// Assets: sprites (from the manifest sprites.json), the font, and audio clips.
// Image files are decoded to pixels (safe on the loader thread) and reduced
// to the size they are shown at, by the ImageDecoder given; textures are made from them on the main
// thread the first time they are drawn, and the pixels are freed then. A lost
// render context (DropTextures) decodes the file again at the next draw.
#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/render/font_rasteriser.h"
#include "platform/render/image_decoder.h"
#include "platform/render/pixels.h"
#include "platform/render/render_backend.h"

namespace tessoro::platform {

class Files;

struct Sprite {
  std::string name;
  Pixels pixels;                   // decoded until the texture is made
  std::unique_ptr<Texture> texture;
  bool decoded = false;            // size, ppu and border below are known
  std::string error;               // why the image could not be decoded
  int width = 0, height = 0;       // pixels of the (reduced) image
  float ppu = 200;                 // those pixels per world unit
  std::array<int, 4> border{};     // nine-slice: left, top, right, bottom (px)
  bool sliced() const { return border[0] || border[1] || border[2] || border[3]; }
  // Size in world units, kept from the file's own size whatever the reduction.
  float worldWidth() const { return worldW; }
  float worldHeight() const { return worldH; }
  float worldW = 0, worldH = 0;
};

class Resources {
 public:
  // Images decoded by `images`, text drawn by `fonts`; the null ones where
  // not given. The manifest and the pictures are read through `assets`, the
  // disk where not given.
  explicit Resources(std::filesystem::path assetDir, std::shared_ptr<const ImageDecoder> images = nullptr,
                     std::shared_ptr<FontRasteriser> fonts = nullptr, std::shared_ptr<Files> assets = nullptr);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  const std::filesystem::path& assetDir() const { return assetDir_; }

  // Reads sprites.json. Returns false with a message naming the file, the
  // sprite and the field at fault, and then keeps no sprite of it.
  bool LoadManifest(std::string* error);
  // The fault of the last LoadManifest; empty when it succeeded.
  const std::string& manifestError() const { return manifestError_; }
  std::vector<std::string> SpriteNames() const;

  // Output pixels per design pixel that images are reduced to (images are
  // never enlarged). Sprites decoded at another scale are decoded again at
  // their next draw. The desktop sets it from the renderer's output size.
  void SetTargetScale(float outputPerDesignPixel);
  float targetScale() const { return targetScale_.load(); }

  // Decodes one sprite's image if not done yet (thread-safe); decoded says
  // whether this call did the work.
  bool Decode(const std::string& name, std::string* error, bool* decoded = nullptr);
  // The sprite, decoding it on first use; nullptr for an unknown name or an
  // image that cannot be decoded (error says which).
  Sprite* GetSprite(std::string_view name, std::string* error = nullptr);
  // Whether the sprite's image has been decoded (never decodes it).
  bool IsDecoded(std::string_view name) const;
  // The sprite's texture, made (and its pixels freed) on first use; decodes
  // the file again after DropTextures (main thread).
  Texture* TextureOf(Sprite& s, RenderBackend& r);
  void DropTextures();
  // Counts DropTextures calls, so other textures (text) know to remake theirs.
  int textureGeneration() const { return generation_; }

  // The game font at a pixel size (main thread), and what draws it.
  Font* GameFont(int pixelSize);
  FontRasteriser& fonts() const { return *fonts_; }

 private:
  struct Entry {
    std::string file;
    float ppu = 200;
    std::array<int, 4> border{};
  };
  // The decoded image, reduced, and the file's own size; false with error
  // set on failure.
  bool Load(const Entry& e, float scale, DecodedImage* out, std::string* error) const;

  std::filesystem::path assetDir_;
  std::shared_ptr<Files> assets_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::atomic<float> targetScale_{1};
  std::string manifestError_;
  std::shared_ptr<const ImageDecoder> images_;
  std::shared_ptr<FontRasteriser> fonts_;
  std::map<int, std::unique_ptr<Font>> opened_;
  bool fontFailed_ = false;
  int generation_ = 0;
};

}  // namespace tessoro::platform
