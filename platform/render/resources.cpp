#include "platform/render/resources.h"

#include <fmt/format.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace tessoro::platform {

namespace {

// One pass of the area average along rows (or columns, with the strides
// swapped): out[i] covers in[i * step … (i + 1) * step).
void AverageLine(const float* in, int inCount, std::ptrdiff_t inStride, float* out, int outCount,
                 std::ptrdiff_t outStride) {
  const double step = double(inCount) / outCount;
  for (int i = 0; i < outCount; ++i) {
    const double from = i * step, to = std::min<double>(inCount, (i + 1) * step);
    float acc[4] = {0, 0, 0, 0};
    for (int k = static_cast<int>(from); k < inCount && k < to; ++k) {
      const float w = static_cast<float>(std::min<double>(k + 1, to) - std::max<double>(k, from));
      const float* p = in + k * inStride;
      for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
    }
    float* o = out + i * outStride;
    for (int c = 0; c < 4; ++c) o[c] = acc[c] / static_cast<float>(step);
  }
}

}  // namespace

SDL_Surface* ReduceImage(SDL_Surface* src, int w, int h) {
  if (!src || src->format->format != SDL_PIXELFORMAT_ARGB8888 || w < 1 || h < 1) return nullptr;
  const int sw = src->w, sh = src->h;
  // Premultiplied, so transparent pixels add nothing to their neighbours' colour.
  std::vector<float> in(std::size_t(sw) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
    for (int x = 0; x < sw; ++x) {
      const Uint32 p = row[x];
      const float a = float(p >> 24) / 255.f;
      float* o = &in[(std::size_t(y) * sw + x) * 4];
      o[0] = a;
      o[1] = float((p >> 16) & 0xff) * a;
      o[2] = float((p >> 8) & 0xff) * a;
      o[3] = float(p & 0xff) * a;
    }
  }
  std::vector<float> mid(std::size_t(w) * sh * 4);
  for (int y = 0; y < sh; ++y) AverageLine(&in[std::size_t(y) * sw * 4], sw, 4, &mid[std::size_t(y) * w * 4], w, 4);
  in = {};
  std::vector<float> out(std::size_t(w) * h * 4);
  for (int x = 0; x < w; ++x) AverageLine(&mid[std::size_t(x) * 4], sh, std::ptrdiff_t(w) * 4, &out[std::size_t(x) * 4], h,
                                          std::ptrdiff_t(w) * 4);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!dst) return nullptr;
  auto byte = [](float v) { return static_cast<Uint32>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < w; ++x) {
      const float* p = &out[(std::size_t(y) * w + x) * 4];
      const float a = p[0];
      const float inv = a > 0 ? 1.f / a : 0.f;
      row[x] = byte(a * 255.f) << 24 | byte(p[1] * inv) << 16 | byte(p[2] * inv) << 8 | byte(p[3] * inv);
    }
  }
  return dst;
}

Resources::Resources(std::filesystem::path assetDir) : assetDir_(std::move(assetDir)) {}

Resources::~Resources() {
  DropTextures();
  for (auto& [n, s] : sprites_)
    if (s->surface) SDL_FreeSurface(s->surface);
  for (auto& [size, f] : fonts_) TTF_CloseFont(f);
}

bool Resources::LoadManifest(std::string* error) {
  const auto file = assetDir_ / "sprites" / "sprites.json";
  auto fail = [&](std::string what) {
    manifestError_ = fmt::format("{}: {}", file.string(), what);
    if (error) *error = manifestError_;
    return false;
  };
  std::ifstream in(file);
  if (!in) return fail("cannot be opened");
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    return fail(fmt::format("not valid JSON: {}", e.what()));
  }
  if (!j.is_object()) return fail("expected an object of sprites");
  std::map<std::string, Entry, std::less<>> entries;
  for (auto& [name, v] : j.items()) {
    if (!v.is_object() || !v.contains("file") || !v["file"].is_string())
      return fail(fmt::format("sprite \"{}\": field \"file\": expected a file name", name));
    Entry e;
    e.file = v["file"].get<std::string>();
    if (v.contains("ppu")) {
      if (!v["ppu"].is_number() || !(v["ppu"].get<float>() > 0))
        return fail(fmt::format("sprite \"{}\": field \"ppu\": expected a number above 0, not {}", name,
                                v["ppu"].dump()));
      e.ppu = v["ppu"].get<float>();
    }
    if (v.contains("border")) {
      const auto& b = v["border"];
      const bool ok = b.is_array() && b.size() == 4 &&
                      std::all_of(b.begin(), b.end(), [](auto& x) { return x.is_number_integer() && x.template get<int>() >= 0; });
      if (!ok) return fail(fmt::format("sprite \"{}\": field \"border\": expected four whole numbers of pixels", name));
      for (int i = 0; i < 4; ++i) e.border[i] = b[i].get<int>();
    }
    entries[name] = std::move(e);
  }
  std::lock_guard lock(mutex_);
  manifestError_.clear();
  for (auto& [name, e] : entries) {
    auto& s = sprites_[name];
    if (!s) s = std::make_unique<Sprite>();
    s->name = name;
    s->ppu = e.ppu;
    s->border = e.border;
  }
  entries_ = std::move(entries);
  return true;
}

std::vector<std::string> Resources::SpriteNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [n, s] : sprites_) out.push_back(n);
  return out;
}

void Resources::SetTargetScale(float outputPerDesignPixel) {
  if (!(outputPerDesignPixel > 0) || outputPerDesignPixel == targetScale_.load()) return;
  targetScale_ = outputPerDesignPixel;
  // Everything decoded so far was made for the old scale.
  DropTextures();
  std::lock_guard lock(mutex_);
  for (auto& [n, s] : sprites_)
    if (s->surface) {
      SDL_FreeSurface(s->surface);
      s->surface = nullptr;
    }
}

SDL_Surface* Resources::Load(const Entry& e, float scale, int* fileW, int* fileH, std::string* error) const {
  const auto path = assetDir_ / "sprites" / e.file;
  SDL_Surface* raw = IMG_Load(path.string().c_str());
  if (!raw) {
    if (error) *error = fmt::format("{}: cannot be decoded: {}", path.string(), IMG_GetError());
    return nullptr;
  }
  SDL_Surface* surf = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  if (!surf) {
    if (error) *error = fmt::format("{}: {}", path.string(), SDL_GetError());
    return nullptr;
  }
  *fileW = surf->w;
  *fileH = surf->h;
  // 100 design pixels per world unit; reduce only what is larger than shown.
  const double f = 100.0 * scale / e.ppu;
  const int w = std::max(1, static_cast<int>(std::lround(surf->w * f)));
  const int h = std::max(1, static_cast<int>(std::lround(surf->h * f)));
  if (w >= surf->w || h >= surf->h) return surf;
  SDL_Surface* small = ReduceImage(surf, w, h);
  if (!small) {
    if (error) *error = fmt::format("{}: cannot be reduced to {} × {}: {}", path.string(), w, h, SDL_GetError());
    SDL_FreeSurface(surf);
    return nullptr;
  }
  SDL_FreeSurface(surf);
  return small;
}

bool Resources::Decode(const std::string& name, std::string* error) {
  Entry entry;
  {
    std::lock_guard lock(mutex_);
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
      if (error) *error = fmt::format("unknown sprite \"{}\"", name);
      return false;
    }
    Sprite& s = *it->second;
    if (s.surface || s.texture) return true;
    if (!s.error.empty()) {
      if (error) *error = s.error;
      return false;
    }
    entry = entries_[name];
  }
  std::string why;
  int fileW = 0, fileH = 0;
  SDL_Surface* surf = Load(entry, targetScale_.load(), &fileW, &fileH, &why);
  std::lock_guard lock(mutex_);
  Sprite& s = *sprites_[name];
  if (!surf) {
    s.error = why;
    if (error) *error = why;
    return false;
  }
  if (s.surface || s.texture) {
    SDL_FreeSurface(surf);
    return true;
  }
  const float fx = float(surf->w) / fileW, fy = float(surf->h) / fileH;
  s.surface = surf;
  s.width = surf->w;
  s.height = surf->h;
  s.ppu = entry.ppu * fx;
  s.border = {static_cast<int>(std::lround(entry.border[0] * fx)), static_cast<int>(std::lround(entry.border[1] * fy)),
              static_cast<int>(std::lround(entry.border[2] * fx)), static_cast<int>(std::lround(entry.border[3] * fy))};
  s.worldW = fileW / entry.ppu;
  s.worldH = fileH / entry.ppu;
  s.decoded = true;
  return true;
}

Sprite* Resources::GetSprite(std::string_view name, std::string* error) {
  Sprite* s = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
      if (error) *error = fmt::format("no sprite named \"{}\"", name);
      return nullptr;
    }
    s = it->second.get();
    if (s->decoded) return s;
  }
  std::string why;
  if (!Decode(std::string(name), &why)) {
    if (error) *error = fmt::format("sprite \"{}\": {}", name, why);
    return nullptr;
  }
  return s;
}

SDL_Texture* Resources::TextureOf(Sprite& s, SDL_Renderer* r) {
  if (s.texture) return s.texture;
  SDL_Surface* surf = nullptr;
  {
    std::lock_guard lock(mutex_);
    surf = std::exchange(s.surface, nullptr);
  }
  if (!surf) {
    // Dropped with a lost context, or never decoded: from the file again.
    bool hadFailed = false;
    {
      std::lock_guard lock(mutex_);
      hadFailed = !s.error.empty();
    }
    std::string why;
    if (!Decode(s.name, &why)) {
      if (!hadFailed) log::Error("sprite {}: {}", s.name, why);  // once, not every frame
      return nullptr;
    }
    std::lock_guard lock(mutex_);
    surf = std::exchange(s.surface, nullptr);
    if (!surf) return s.texture;
  }
  s.texture = SDL_CreateTextureFromSurface(r, surf);
  if (s.texture) {
    SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
    SDL_FreeSurface(surf);
  } else {
    log::Error("sprite {}: cannot make a texture: {}", s.name, SDL_GetError());
    std::lock_guard lock(mutex_);
    s.surface = surf;  // kept for the next try
  }
  return s.texture;
}

void Resources::DropTextures() {
  ++generation_;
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
