#include "platform/render/resources.h"

#include <fmt/format.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/render/draw_libraries.h"

namespace tessoro::platform {

namespace {

// Which source pixels (or rows) fall under output pixel i, and how much of
// each: the first index, then one weight per index, summing to 1.
struct Span {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Span> Spans(int inCount, int outCount) {
  std::vector<Span> spans(outCount);
  const double step = double(inCount) / outCount;
  for (int i = 0; i < outCount; ++i) {
    const double from = i * step, to = std::min<double>(inCount, (i + 1) * step);
    spans[i].first = static_cast<int>(from);
    for (int k = spans[i].first; k < inCount && k < to; ++k)
      spans[i].weights.push_back(static_cast<float>((std::min<double>(k + 1, to) - std::max<double>(k, from)) / step));
  }
  return spans;
}

}  // namespace

SDL_Surface* ReduceImage(SDL_Surface* src, int w, int h) {
  if (!src || src->format->format != SDL_PIXELFORMAT_ARGB8888 || w < 1 || h < 1) return nullptr;
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!dst) return nullptr;
  if (src->w == 2 * w && src->h == 2 * h) {
    // The common case, exactly half: four pixels each, in whole numbers.
    for (int y = 0; y < h; ++y) {
      const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + 2 * y * src->pitch);
      const auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + (2 * y + 1) * src->pitch);
      auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
      for (int x = 0; x < w; ++x) {
        const Uint32 q[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
        Uint32 alpha = 0, r = 0, g = 0, bl = 0;
        for (Uint32 p : q) {
          const Uint32 pa = p >> 24;
          alpha += pa;
          r += ((p >> 16) & 0xff) * pa;
          g += ((p >> 8) & 0xff) * pa;
          bl += (p & 0xff) * pa;
        }
        out[x] = alpha == 0 ? 0
                            : ((alpha + 2) / 4) << 24 | ((r + alpha / 2) / alpha) << 16 | ((g + alpha / 2) / alpha) << 8 |
                                  ((bl + alpha / 2) / alpha);
      }
    }
    return dst;
  }
  const std::vector<Span> cols = Spans(src->w, w), rows = Spans(src->h, h);
  // One source row reduced across, and the output row being summed; both
  // premultiplied, so transparent pixels add nothing to their neighbours.
  std::vector<float> across(std::size_t(w) * 4), sum(std::size_t(w) * 4);
  auto byte = [](float v) { return static_cast<Uint32>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < h; ++y) {
    std::fill(sum.begin(), sum.end(), 0.f);
    const Span& r = rows[y];
    for (std::size_t k = 0; k < r.weights.size(); ++k) {
      const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + (r.first + k) * src->pitch);
      for (int x = 0; x < w; ++x) {
        float acc[4] = {0, 0, 0, 0};
        const Span& c = cols[x];
        for (std::size_t j = 0; j < c.weights.size(); ++j) {
          const Uint32 p = in[c.first + j];
          const float a = float(p >> 24) * c.weights[j];
          acc[0] += a;
          acc[1] += float((p >> 16) & 0xff) * a;
          acc[2] += float((p >> 8) & 0xff) * a;
          acc[3] += float(p & 0xff) * a;
        }
        for (int i = 0; i < 4; ++i) sum[std::size_t(x) * 4 + i] += acc[i] * r.weights[k];
      }
    }
    auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < w; ++x) {
      const float* p = &sum[std::size_t(x) * 4];
      const float inv = p[0] > 0 ? 1.f / p[0] : 0.f;
      out[x] = byte(p[0]) << 24 | byte(p[1] * inv) << 16 | byte(p[2] * inv) << 8 | byte(p[3] * inv);
    }
  }
  return dst;
}

Resources::Resources(std::filesystem::path assetDir) : assetDir_(std::move(assetDir)) {}

Resources::~Resources() {
  DropTextures();
  for (auto& [n, s] : sprites_)
    if (s->surface) SDL_FreeSurface(s->surface);
  for (auto& [size, f] : fonts_) Fonts()->CloseFont(f);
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
  std::string why;
  const ImageLibrary* images = Images(&why);
  if (!images) {
    if (error) *error = fmt::format("{}: cannot be decoded: {}", path.string(), why);
    return nullptr;
  }
  SDL_Surface* raw = images->Load(path.string().c_str());
  if (!raw) {
    if (error) *error = fmt::format("{}: cannot be decoded: {}", path.string(), SDL_GetError());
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

bool Resources::Decode(const std::string& name, std::string* error, bool* decoded) {
  if (decoded) *decoded = false;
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
  if (decoded) *decoded = true;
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

bool Resources::IsDecoded(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = sprites_.find(name);
  return it != sprites_.end() && it->second->decoded;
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
  SDL_Surface* surf = nullptr;
  bool hadFailed = false;
  {
    std::lock_guard lock(mutex_);
    surf = s.surface;
    hadFailed = !s.error.empty();
  }
  if (!surf) {
    // Dropped with a lost context, or never decoded: from the file again.
    std::string why;
    if (!Decode(s.name, &why)) {
      if (!hadFailed) log::Error("sprite {}: {}", s.name, why);  // once, not every frame
      return nullptr;
    }
    std::lock_guard lock(mutex_);
    surf = s.surface;
  }
  // The sprite keeps its pixels until the texture is set, so a loader thread
  // never sees it with neither and decodes it twice.
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, surf);
  if (!t) {
    log::Error("sprite {}: cannot make a texture: {}", s.name, SDL_GetError());
    return nullptr;
  }
  // An image without a see-through pixel is marked so by the blend mode
  // none: the renderer copies it instead of blending it where it can.
  SDL_SetTextureBlendMode(t, Opaque(*surf) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  {
    std::lock_guard lock(mutex_);
    s.texture = t;
    s.surface = nullptr;
  }
  SDL_FreeSurface(surf);
  return t;
}

void Resources::DropTextures() {
  std::lock_guard lock(mutex_);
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
  std::string why;
  const FontLibrary* fonts = Fonts(&why);
  TTF_Font* f = fonts ? fonts->OpenFont(path.string().c_str(), pixelSize) : nullptr;
  if (!f) {
    log::Error("font {}: {}", path.string(), fonts ? SDL_GetError() : why.c_str());
    fontFailed_ = true;
    return nullptr;
  }
  fonts_[pixelSize] = f;
  return f;
}

}  // namespace tessoro::platform
