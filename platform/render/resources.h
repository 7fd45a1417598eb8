// Assets: sprites (from the manifest sprites.json), the font, and audio clips.
// Image files are decoded to surfaces (safe on the loader thread); textures
// are made from them on the main thread the first time they are drawn.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;
typedef struct _TTF_Font TTF_Font;

namespace tessoro::platform {

struct Sprite {
  std::string name;
  SDL_Surface* surface = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;  // image pixels
  float ppu = 200;            // image pixels per world unit
  std::array<int, 4> border{};  // nine-slice: left, top, right, bottom (image px)
  bool sliced() const { return border[0] || border[1] || border[2] || border[3]; }
  // Size in world units, and in design pixels (100 per world unit).
  float worldWidth() const { return width / ppu; }
  float worldHeight() const { return height / ppu; }
};

class Resources {
 public:
  explicit Resources(std::filesystem::path assetDir);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  const std::filesystem::path& assetDir() const { return assetDir_; }

  // Reads sprites.json. Returns false with a message naming the fault.
  bool LoadManifest(std::string* error);
  std::vector<std::string> SpriteNames() const;
  // Decodes one sprite's image if not done yet (thread-safe).
  bool Decode(const std::string& name, std::string* error);
  // The sprite, decoding it on first use; nullptr for an unknown name.
  Sprite* GetSprite(std::string_view name);
  // Creates missing textures for decoded sprites (main thread).
  SDL_Texture* TextureOf(Sprite& s, SDL_Renderer* r);
  void DropTextures();

  // The game font at a pixel size (main thread).
  TTF_Font* Font(int pixelSize);

 private:
  std::filesystem::path assetDir_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
  std::map<std::string, std::string, std::less<>> fileOf_;
  std::map<int, TTF_Font*> fonts_;
  bool fontFailed_ = false;
};

}  // namespace tessoro::platform
