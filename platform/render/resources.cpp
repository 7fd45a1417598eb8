/*
 * Turns the pictures named by a manifest into textures in steps: file bytes, pixels reduced to the
 * output scale, then a texture. LoadManifest has to run first, since the lookups find only names
 * it has put in the map. Decode may run on a loader thread while the main thread draws, so sprite
 * state changes under one mutex, which is released while a file is read and decoded. TextureOf
 * swaps a sprite's pixels for a texture and goes back to Decode when they are gone. Fonts sit in a
 * cache of their own, outside that lock.
 */
#include "platform/render/resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/render/null_font_rasteriser.h"
#include "platform/render/null_image_decoder.h"
#include "platform/store/posix_files.h"

namespace tessoro::platform {

Resources::Resources(std::filesystem::path assetDir, std::shared_ptr<const ImageDecoder> images,
                     std::shared_ptr<FontRasteriser> fonts, std::shared_ptr<Files> assets)
    : assetDir_(std::move(assetDir)), assets_(std::move(assets)), images_(std::move(images)), fonts_(std::move(fonts)) {
  if (!assets_) assets_ = std::make_shared<PosixFiles>();
  if (!images_) images_ = std::make_shared<NullImageDecoder>();
  if (!fonts_) fonts_ = std::make_shared<NullFontRasteriser>();
}

Resources::~Resources() { DropTextures(); }

// Everything is parsed and checked into a local map first and put in place only at the end, so a
// manifest with one bad field leaves the sprites of an earlier load as they were.
bool Resources::LoadManifest(std::string* error) {
  const auto file = assetDir_ / "sprites" / "sprites.json";
  auto fail = [&](std::string what) {
    manifestError_ = fmt::format("{}: {}", file.string(), what);
    if (error) *error = manifestError_;
    return false;
  };
  std::string text, why;
  if (assets_->Read(file, &text, &why, kDefaultMaxFileBytes) != ReadResult::Ok) return fail("cannot be opened");
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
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
      // The test is made on the float, so a positive number too small for one, which becomes 0, is
      // refused too; ppu is a divisor later.
      if (!v["ppu"].is_number() || !(v["ppu"].get<float>() > 0))
        return fail(fmt::format("sprite \"{}\": field \"ppu\": expected a number above 0, not {}", name,
                                v["ppu"].dump()));
      e.ppu = v["ppu"].get<float>();
    }
    if (v.contains("border")) {
      const auto& b = v["border"];
      // The order matters: the size is checked before b is indexed, and each element's type before
      // it is read as int. A value written 4.0 is not an integer here and is refused.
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
    // A sprite already in the map keeps its object, so pointers handed out by GetSprite stay valid
    // over a second load.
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
  // Written as a negation so that NaN is refused along with zero and negatives. An unchanged scale
  // returns early and keeps what is decoded.
  if (!(outputPerDesignPixel > 0) || outputPerDesignPixel == targetScale_.load()) return;
  targetScale_ = outputPerDesignPixel;
  // Everything decoded so far was made for the old scale.
  DropTextures();
  // Taken only after DropTextures, which locks the same non-recursive mutex itself. The decoded
  // flag stays set, so sizes remain known while the pixels are gone.
  std::lock_guard lock(mutex_);
  for (auto& [n, s] : sprites_) s->pixels = {};
}

// Touches no sprite state, so Decode can call it without holding the mutex.
bool Resources::Load(const Entry& e, float scale, DecodedImage* out, std::string* error) const {
  const auto path = assetDir_ / "sprites" / e.file;
  std::string bytes, why;
  // The largest picture the game ships is well under this.
  constexpr std::size_t kMaxImageBytes = std::size_t{32} << 20;
  switch (assets_->Read(path, &bytes, &why, kMaxImageBytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing:
      if (error) *error = fmt::format("{}: cannot be decoded: no such file", path.string());
      return false;
    case ReadResult::Failed:
      if (error) *error = fmt::format("{}: cannot be decoded: {}", path.string(), why);
      return false;
  }
  // 100 design pixels per world unit; reduce only what is larger than shown.
  const double f = 100.0 * scale / e.ppu;
  if (!images_->Decode(std::as_bytes(std::span(bytes)), f, out, &why)) {
    if (error) *error = fmt::format("{}: cannot be decoded: {}", path.string(), why);
    return false;
  }
  return true;
}

// Locks twice: once to see whether there is work and copy the entry, once to store the result. The
// slow Load between them blocks no other thread.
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
    if (!s.pixels.empty() || s.texture) return true;
    // A failure is remembered and returned again without touching the file.
    if (!s.error.empty()) {
      if (error) *error = s.error;
      return false;
    }
    entry = entries_[name];
  }
  std::string why;
  DecodedImage image;
  const bool ok = Load(entry, targetScale_.load(), &image, &why);
  std::lock_guard lock(mutex_);
  Sprite& s = *sprites_[name];
  if (!ok) {
    s.error = why;
    if (error) *error = why;
    return false;
  }
  // Another thread may have finished the same sprite during Load; its result stands, this one is
  // discarded, and decoded stays false.
  if (!s.pixels.empty() || s.texture) return true;
  const int fileW = image.fileWidth, fileH = image.fileHeight;
  // A 400 × 200 file reduced to 200 × 100 gives fx = fy = 0.5: ppu 200 becomes 100 and a border of
  // 20 becomes 10, while the world width stays 400 / 200 = 2. The axes are kept apart because
  // rounding to whole pixels can make their ratios differ.
  const float fx = float(image.pixels.width) / fileW, fy = float(image.pixels.height) / fileH;
  s.pixels = std::move(image.pixels);
  s.width = s.pixels.width;
  s.height = s.pixels.height;
  s.ppu = entry.ppu * fx;
  s.border = {static_cast<int>(std::lround(entry.border[0] * fx)), static_cast<int>(std::lround(entry.border[1] * fy)),
              static_cast<int>(std::lround(entry.border[2] * fx)), static_cast<int>(std::lround(entry.border[3] * fy))};
  s.worldW = fileW / entry.ppu;
  s.worldH = fileH / entry.ppu;
  s.decoded = true;
  if (decoded) *decoded = true;
  return true;
}

// The pointer outlives the lock because the map owns each sprite through a unique_ptr and no entry
// is ever erased. A sprite returned may hold neither pixels nor texture; TextureOf restores them.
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
  // The lock is released by now, as Decode takes it itself.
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

Texture* Resources::TextureOf(Sprite& s, RenderBackend& r) {
  if (s.texture) return s.texture.get();
  Pixels pixels;
  bool hadFailed = false;
  {
    std::lock_guard lock(mutex_);
    pixels = s.pixels;
    // Read before Decode runs, since Decode sets the error on a first failure and would make it
    // look like an old one.
    hadFailed = !s.error.empty();
  }
  if (pixels.empty()) {
    // Dropped with a lost context, or never decoded: from the file again.
    std::string why;
    if (!Decode(s.name, &why)) {
      if (!hadFailed) log::Error("sprite {}: {}", s.name, why);  // once, not every frame
      return nullptr;
    }
    std::lock_guard lock(mutex_);
    pixels = s.pixels;
  }
  // The sprite keeps its pixels until the texture is set, so a loader thread
  // never sees it with neither and decodes it twice. An image without a
  // see-through pixel is marked so by the blend mode none: the renderer
  // copies it instead of blending it where it can.
  std::string why;
  std::unique_ptr<Texture> t =
      r.CreateTexture(pixels, Opaque(pixels) ? BlendMode::kNone : BlendMode::kBlend, true, &why);
  // The sprite still has its pixels here, so the next call can try again without decoding.
  if (!t) {
    log::Error("sprite {}: cannot make a texture: {}", s.name, why);
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  s.texture = std::move(t);
  s.pixels = {};
  return s.texture.get();
}

// Pointers returned by TextureOf dangle after this. Pixels still waiting for a texture are kept,
// so those sprites need no second decode.
void Resources::DropTextures() {
  std::lock_guard lock(mutex_);
  ++generation_;
  for (auto& [n, s] : sprites_) s->texture.reset();
}

Font* Resources::GameFont(int pixelSize) {
  // Sizes of zero and below share the cache entry for 1.
  if (pixelSize < 1) pixelSize = 1;
  if (auto it = opened_.find(pixelSize); it != opened_.end()) return it->second.get();
  // One failure stops further attempts at every size, so the error is logged once. Sizes opened
  // earlier are still served, because the cache is searched first.
  if (fontFailed_) return nullptr;
  const auto path = assetDir_ / "fonts" / "tessoro.ttf";
  std::string why;
  std::unique_ptr<Font> f = fonts_->Open(path, pixelSize, &why);
  if (!f) {
    log::Error("font {}: {}", path.string(), why);
    fontFailed_ = true;
    return nullptr;
  }
  return (opened_[pixelSize] = std::move(f)).get();
}

}  // namespace tessoro::platform
