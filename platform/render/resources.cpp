#include "platform/render/resources.h"

#include <fmt/format.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace tessoro::platform {

Resources::Resources(std::filesystem::path assetDir) : assetDir_(std::move(assetDir)) {}

Resources::~Resources() {
  DropTextures();
  for (auto& [n, s] : sprites_)
    if (s->surface) SDL_FreeSurface(s->surface);
  for (auto& [size, f] : fonts_) TTF_CloseFont(f);
}

bool Resources::LoadManifest(std::string* error) {
  const auto file = assetDir_ / "sprites" / "sprites.json";
  std::ifstream in(file);
  if (!in) {
    if (error) *error = fmt::format("{}: cannot be opened", file.string());
    return false;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    if (error) *error = fmt::format("{}: not valid JSON: {}", file.string(), e.what());
    return false;
  }
  if (!j.is_object()) {
    if (error) *error = fmt::format("{}: expected an object of sprites", file.string());
    return false;
  }
  std::lock_guard lock(mutex_);
  for (auto& [name, v] : j.items()) {
    if (!v.is_object() || !v.contains("file") || !v["file"].is_string()) {
      if (error) *error = fmt::format("{}: sprite \"{}\" has no file name", file.string(), name);
      return false;
    }
    auto s = std::make_unique<Sprite>();
    s->name = name;
    s->ppu = v.value("ppu", 200.f);
    if (v.contains("border")) {
      const auto& b = v["border"];
      if (!b.is_array() || b.size() != 4) {
        if (error) *error = fmt::format("{}: sprite \"{}\": border needs four numbers", file.string(), name);
        return false;
      }
      for (int i = 0; i < 4; ++i) s->border[i] = b[i].get<int>();
    }
    sprites_[name] = std::move(s);
    fileOf_[name] = v["file"].get<std::string>();
  }
  return true;
}

std::vector<std::string> Resources::SpriteNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [n, s] : sprites_) out.push_back(n);
  return out;
}

bool Resources::Decode(const std::string& name, std::string* error) {
  std::string file;
  {
    std::lock_guard lock(mutex_);
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
      if (error) *error = fmt::format("unknown sprite \"{}\"", name);
      return false;
    }
    if (it->second->surface) return true;
    file = fileOf_[name];
  }
  const auto path = assetDir_ / "sprites" / file;
  SDL_Surface* raw = IMG_Load(path.string().c_str());
  if (!raw) {
    if (error) *error = fmt::format("{}: {}", path.string(), IMG_GetError());
    return false;
  }
  SDL_Surface* surf = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  if (!surf) {
    if (error) *error = fmt::format("{}: {}", path.string(), SDL_GetError());
    return false;
  }
  std::lock_guard lock(mutex_);
  Sprite& s = *sprites_[name];
  if (s.surface) {
    SDL_FreeSurface(surf);
    return true;
  }
  s.surface = surf;
  s.width = surf->w;
  s.height = surf->h;
  return true;
}

Sprite* Resources::GetSprite(std::string_view name) {
  Sprite* s = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = sprites_.find(name);
    if (it == sprites_.end()) return nullptr;
    s = it->second.get();
    if (s->surface) return s;
  }
  std::string error;
  if (!Decode(std::string(name), &error)) {
    log::Error("sprite {}: {}", name, error);
    return nullptr;
  }
  return s;
}

namespace {

bool Opaque(SDL_Surface& s) {
  if (!s.format->Amask) return true;
  if (s.format->BytesPerPixel != 4 || SDL_LockSurface(&s) != 0) return false;
  bool opaque = true;
  for (int y = 0; y < s.h && opaque; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
    for (int x = 0; x < s.w; ++x)
      if ((row[x] & s.format->Amask) != s.format->Amask) {
        opaque = false;
        break;
      }
  }
  SDL_UnlockSurface(&s);
  return opaque;
}

}  // namespace

SDL_Texture* Resources::TextureOf(Sprite& s, SDL_Renderer* r) {
  if (s.texture) return s.texture;
  if (!s.surface) return nullptr;
  s.texture = SDL_CreateTextureFromSurface(r, s.surface);
  if (s.texture) {
    // An image without a see-through pixel is marked so by the blend mode
    // none: the renderer copies it instead of blending it where it can.
    SDL_SetTextureBlendMode(s.texture, Opaque(*s.surface) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
  } else {
    log::Error("sprite {}: cannot make a texture: {}", s.name, SDL_GetError());
  }
  return s.texture;
}

void Resources::DropTextures() {
  for (auto& [n, s] : sprites_)
    if (s->texture) {
      SDL_DestroyTexture(s->texture);
      s->texture = nullptr;
    }
}

TTF_Font* Resources::Font(int pixelSize) {
  if (pixelSize < 1) pixelSize = 1;
  if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
  if (fontFailed_) return nullptr;
  const auto path = assetDir_ / "fonts" / "tessoro.ttf";
  TTF_Font* f = TTF_OpenFont(path.string().c_str(), pixelSize);
  if (!f) {
    log::Error("font {}: {}", path.string(), TTF_GetError());
    fontFailed_ = true;
    return nullptr;
  }
  fonts_[pixelSize] = f;
  return f;
}

}  // namespace tessoro::platform
