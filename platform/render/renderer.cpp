#include "platform/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/render/draw_libraries.h"
#include "platform/render/resources.h"

namespace tessoro::platform {

namespace {

// Images scaled once to the size they are drawn at, for SDL's software
// renderer: there a scaled copy is resampled on every draw (through a
// temporary surface of its whole size), while a copy at the image's own
// size is a plain blit that honours the clip rectangle. Entries not drawn
// for a while, or past the budget, are dropped.
//
// A tint is put into the copy as well where the copy is blended: SDL
// blends a plain image four times as fast as one it also modulates. A
// size or tint drawn only once (a tween that scales or fades makes a new
// one every frame) is made in a scratch texture instead, so it costs a
// resample and a plain blit, never a texture of its own.
class ScaledImages {
 public:
  ~ScaledImages() { Clear(); }
  // A copy to draw from and the part of it that holds the picture.
  struct Copy {
    SDL_Texture* texture = nullptr;
    SDL_Rect part{};
  };
  // The region `src` of `texture`, turned so that its corners land as
  // `turn` says (the texel corner of the output's top-left, top-right,
  // bottom-right and bottom-left, each 0 … 3 for the source's in the same
  // order), scaled to w × h output pixels and tinted; an empty copy when it
  // cannot be made. The copy is drawn unmodulated, blended unless both the
  // image and the tint are opaque.
  Copy Get(SDL_Renderer* r, SDL_Texture* texture, std::uint64_t serial, const SDL_Rect& src, int turn, int w, int h,
           SDL_Color tint) {
    Key key{serial, src.x, src.y, src.w, src.h, turn, w, h, {}, Rgba(tint)};
    if (SDL_Texture* t = Find(key)) return {t, {0, 0, w, h}};
    SDL_Texture* from = texture;
    SDL_Rect fromPart = src;
    if (turn != kUpright) {
      // Turned once at the image's own size, pixel for pixel; each size is
      // then a plain resample of that.
      from = Turned(r, texture, serial, src, turn);
      if (!from) return {};
      fromPart = {0, 0, 0, 0};
      SDL_QueryTexture(from, nullptr, nullptr, &fromPart.w, &fromPart.h);
    }
    SDL_Texture* t = Make(r, key);
    const bool kept = t != nullptr;
    if (!kept && !(t = Scratch(r, w, h))) return {};
    const SDL_Rect part{0, 0, w, h};
    Fill(r, from, t, tint, kept, [&] { SDL_RenderCopy(r, from, &fromPart, &part); });
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &mode);
    SDL_SetTextureBlendMode(t, mode == SDL_BLENDMODE_NONE && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return {t, part};
  }
  // A quad at any angle (`quad`, four vertices placed in a w × h box of
  // output pixels, their colour included), drawn once into a copy of that
  // box: the same pixels as the quad drawn there straight, for a sprite that
  // turns through the same poses again and again (a spinning hint). The
  // colour is in the copy, so it is blended as it is, SDL's quickest blend;
  // a pose seen for the first time is drawn so in the scratch texture, which
  // costs less than blending it modulated. Empty when it cannot be made.
  Copy GetQuad(SDL_Renderer* r, SDL_Texture* texture, std::uint64_t serial, const SDL_Vertex* quad, int w, int h) {
    Key key{serial, 0, 0, 0, 0, -1, w, h, {}, Rgba(quad[0].color)};
    for (int i = 0; i < 4; ++i) {
      key.quad[4 * i] = quad[i].position.x;
      key.quad[4 * i + 1] = quad[i].position.y;
      key.quad[4 * i + 2] = quad[i].tex_coord.x;
      key.quad[4 * i + 3] = quad[i].tex_coord.y;
    }
    const SDL_Rect part{0, 0, w, h};
    SDL_Texture* t = Find(key);
    if (t) return {t, part};
    if (!(t = Make(r, key, kKeepFrames)) && !(t = Scratch(r, w, h))) return {};
    // The vertices' colour modulates as the quad is drawn.
    Fill(r, texture, t, kWhite, true, [&] {
      SDL_Vertex q[4];
      for (int i = 0; i < 4; ++i) q[i] = quad[i];
      const int idx[6] = {0, 1, 2, 0, 2, 3};
      SDL_RenderGeometry(r, texture, q, 4, idx, 6);
    });
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);  // the corners around a turned quad are empty
    return {t, part};
  }

 private:
  static constexpr SDL_Color kWhite{255, 255, 255, 255};
  static std::uint32_t Rgba(SDL_Color c) {
    return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
           static_cast<std::uint32_t>(c.b) << 8 | c.a;
  }
  enum class Kind : std::uint8_t { kCopy, kTurnedSource };
  struct Key {
    std::uint64_t serial;
    int x, y, w, h, turn, outW, outH;
    std::array<float, 16> quad;  // a free quad's positions and texture coordinates
    std::uint32_t tint = 0;      // and its colour, RGBA
    Kind kind = Kind::kCopy;
    auto operator<=>(const Key&) const = default;
  };
  SDL_Texture* Find(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.used = frame_;
    return it->second.texture;
  }
  // An empty copy for `key`, made only for what is drawn again and again: a
  // size drawn in the frame before too (a tween that scales makes a new size
  // every frame), or a pose drawn within the frames a copy is kept for (a
  // spin comes back to it a cycle later).
  SDL_Texture* Make(SDL_Renderer* r, const Key& key, std::uint64_t within = 1) {
    auto [seen, fresh] = seen_.try_emplace(key, frame_);
    const bool again = !fresh && frame_ - seen->second <= within;
    seen->second = frame_;
    if (!again || static_cast<long long>(key.outW) * key.outH > kBudget / 4) return nullptr;
    return Keep(r, key, SDL_TEXTUREACCESS_TARGET);
  }
  SDL_Texture* Keep(SDL_Renderer* r, const Key& key, SDL_TextureAccess access) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, access, key.outW, key.outH);
    if (!t) return nullptr;
    entries_.emplace(key, Entry{t, frame_});
    pixels_ += static_cast<long long>(key.outW) * key.outH;
    return t;
  }
  // The texture a copy drawn once is made in; grown as needed, never past
  // the size of the largest copy kept.
  SDL_Texture* Scratch(SDL_Renderer* r, int w, int h) {
    if (static_cast<long long>(w) * h > kBudget / 4) return nullptr;
    if (scratch_ && w <= scratchW_ && h <= scratchH_) return scratch_;
    if (scratch_) SDL_DestroyTexture(scratch_);
    scratchW_ = std::max(w, scratchW_);
    scratchH_ = std::max(h, scratchH_);
    scratch_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, scratchW_, scratchH_);
    if (!scratch_) scratchW_ = scratchH_ = 0;
    return scratch_;
  }
  // `src` of `texture` turned as `turn` says, at its own size: its pixels
  // read back and moved, so that no resampling touches them.
  SDL_Texture* Turned(SDL_Renderer* r, SDL_Texture* texture, std::uint64_t serial, const SDL_Rect& src, int turn) {
    // Where the output's top-left, top-right and bottom-left come from.
    const int c0 = turn & 3, c1 = (turn >> 2) & 3, c3 = (turn >> 6) & 3;
    const int ux[4] = {0, 1, 1, 0}, uy[4] = {0, 0, 1, 1};
    const int ax = ux[c1] - ux[c0], ay = uy[c1] - uy[c0];  // along an output row
    const int bx = ux[c3] - ux[c0], by = uy[c3] - uy[c0];  // down an output column
    const bool across = ay != 0 || bx != 0;                           // rows run down the image
    const int ow = across ? src.h : src.w, oh = across ? src.w : src.h;
    const Key key{serial, src.x, src.y, src.w, src.h, turn, ow, oh, {}, 0, Kind::kTurnedSource};
    if (SDL_Texture* t = Find(key)) return t;
    SDL_Texture* plain = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, src.w, src.h);
    if (!plain) return nullptr;
    std::vector<std::uint32_t> in(static_cast<std::size_t>(src.w) * src.h), out(in.size());
    bool read = false;
    Fill(r, texture, plain, kWhite, true, [&] {
      SDL_RenderCopy(r, texture, &src, nullptr);
      read = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, in.data(), src.w * 4) == 0;
    });
    SDL_DestroyTexture(plain);
    if (!read) return nullptr;
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) {
        const int sx = ux[c0] * (src.w - 1) + ax * x + bx * y, sy = uy[c0] * (src.h - 1) + ay * x + by * y;
        out[static_cast<std::size_t>(y) * ow + x] = in[static_cast<std::size_t>(sy) * src.w + sx];
      }
    SDL_Texture* t = Keep(r, key, SDL_TEXTUREACCESS_STATIC);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, out.data(), ow * 4);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &mode);
    SDL_SetTextureBlendMode(t, mode);
    SDL_ScaleMode scaleMode = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(texture, &scaleMode);
    SDL_SetTextureScaleMode(t, scaleMode);
    return t;
  }
  // Draws into `t` through `draw`, `texture`'s pixels as they are but for
  // the tint, alpha included: blended when the copy is drawn. `clear` first
  // where the drawing may leave pixels untouched.
  template <class Draw>
  void Fill(SDL_Renderer* r, SDL_Texture* texture, SDL_Texture* t, SDL_Color tint, bool clear, Draw draw) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &mode);
    SDL_Texture* target = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, t);
    if (clear) {
      SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
      SDL_RenderClear(r);
    }
    // SDL leaves a geometry draw's colour on the texture: it is put back.
    Uint8 cr = 255, cg = 255, cb = 255, ca = 255;
    SDL_GetTextureColorMod(texture, &cr, &cg, &cb);
    SDL_GetTextureAlphaMod(texture, &ca);
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    draw();
    SDL_SetRenderTarget(r, target);
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureColorMod(texture, cr, cg, cb);
    SDL_SetTextureAlphaMod(texture, ca);
    SDL_SetTextureBlendMode(t, mode);  // an opaque image stays opaque scaled or turned
  }

 public:
  // Corners in their own order: no turn.
  static constexpr int kUpright = 0 | 1 << 2 | 2 << 4 | 3 << 6;
  void EndFrame() {
    ++frame_;
    // A chain leaves hundreds of sizes seen once; sweeping them every frame
    // costs more than keeping them a few frames longer. Whether a size counts
    // as drawn again is by its frame, not by whether it is still listed.
    if (frame_ % kSweepFrames != 0 && pixels_ <= kBudget) return;
    std::erase_if(seen_, [this](const auto& kv) { return frame_ - kv.second > kKeepFrames; });
    for (auto it = entries_.begin(); it != entries_.end();) {
      const bool stale = frame_ - it->second.used > kKeepFrames;
      if (stale || pixels_ > kBudget) {
        int w = 0, h = 0;
        SDL_QueryTexture(it->second.texture, nullptr, nullptr, &w, &h);
        pixels_ -= static_cast<long long>(w) * h;
        SDL_DestroyTexture(it->second.texture);
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  void Clear() {
    for (auto& [k, e] : entries_) SDL_DestroyTexture(e.texture);
    entries_.clear();
    seen_.clear();
    pixels_ = 0;
    if (scratch_) SDL_DestroyTexture(scratch_);
    scratch_ = nullptr;
    scratchW_ = scratchH_ = 0;
  }

 private:
  static constexpr long long kBudget = 3'000'000;  // pixels, 12 MB
  static constexpr std::uint64_t kKeepFrames = 120;
  static constexpr std::uint64_t kSweepFrames = 16;
  struct Entry {
    SDL_Texture* texture;
    std::uint64_t used;
  };
  std::map<Key, Entry> entries_;
  std::map<Key, std::uint64_t> seen_;  // what was drawn without a copy, by the frame it was last drawn in
  long long pixels_ = 0;
  std::uint64_t frame_ = 0;
  SDL_Texture* scratch_ = nullptr;
  int scratchW_ = 0, scratchH_ = 0;
};

}  // namespace

struct Renderer::Frames {
  struct Command {
    SDL_Texture* texture = nullptr;
    SDL_Vertex v[4];
    std::uint64_t hash = 0;
    SDL_FRect bounds{};  // design pixels, y down
    unsigned stable = 0;  // drawn frames in a row it has been the same
    bool inLayer = false;  // drawn from the still layer
  };
  Color clear{};
  Color shownClear{-1, -1, -1, -1};
  std::vector<Command> recording, shown;
  // Output rectangles that the next Present copies; empty: the whole output.
  std::vector<SDL_Rect> presentRects;
  // Where the design area starts in the output (inside a letterbox).
  Origin origin;
  std::uint64_t nextSerial = 1;
  ScaledImages scaled;
  // What has not changed for a while and lies under nothing that has
  // (background, board, cells, panels), drawn into a texture of the
  // output's size: a changed region starts from a copy of it, and only the
  // rest is drawn again. `layerCommands` are the commands it holds, in
  // order; it is drawn again only where they change.
  SDL_Texture* layer = nullptr;
  int layerW = 0, layerH = 0;
  Color layerClear{-1, -1, -1, -1};
  std::vector<Command> layerCommands;
  ~Frames() {
    if (layer) SDL_DestroyTexture(layer);
  }
};

Renderer::Renderer(SDL_Renderer* r, Resources& res, Vec2 designSize)
    : r_(r), res_(res), design_(designSize), frames_(std::make_unique<Frames>()) {
  SDL_RenderSetLogicalSize(r_, static_cast<int>(design_.x), static_cast<int>(design_.y));
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() = default;

float Renderer::outputScale() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  const float sx = w / design_.x, sy = h / design_.y;
  return std::max(1.f, std::min(sx, sy));
}

void Renderer::Clear(Color c) {
  frames_->recording.clear();
  frames_->clear = c;
}

namespace {
SDL_Vertex Vertex(const Affine& m, float x, float y, float u, float v, SDL_Color c, float h) {
  const Vec2 p = m.Apply({x, y});
  return SDL_Vertex{{p.x, h - p.y}, c, {u, v}};
}
SDL_Color ToSdl(Color c) {
  auto b = [](float f) { return static_cast<Uint8>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}
}  // namespace

void Renderer::DrawTexture(SDL_Texture* t, const Affine& m, Rect l, Color tint) {
  if (tint.a <= 0) return;
  const SDL_Color c = ToSdl(tint);
  const float h = design_.y;
  // Local y grows upwards, image v grows downwards.
  SDL_Vertex v[4] = {Vertex(m, l.x, l.yMax(), 0, 0, c, h), Vertex(m, l.xMax(), l.yMax(), 1, 0, c, h),
                     Vertex(m, l.xMax(), l.y, 1, 1, c, h), Vertex(m, l.x, l.y, 0, 1, c, h)};
  Record(t, v);
}

void Renderer::DrawSprite(Sprite& s, const Affine& m, Rect l, Color tint, Rect uv) {
  if (tint.a <= 0) return;
  SDL_Texture* t = res_.TextureOf(s, r_);
  if (!t) return;
  const SDL_Color c = ToSdl(tint);
  const float h = design_.y;
  SDL_Vertex v[4] = {Vertex(m, l.x, l.yMax(), uv.x, uv.y, c, h), Vertex(m, l.xMax(), l.yMax(), uv.xMax(), uv.y, c, h),
                     Vertex(m, l.xMax(), l.y, uv.xMax(), uv.yMax(), c, h), Vertex(m, l.x, l.y, uv.x, uv.yMax(), c, h)};
  Record(t, v);
}

void Renderer::DrawSliced(Sprite& s, const Affine& m, Rect l, Color tint, float pxPerUnit) {
  if (!s.sliced() || s.width == 0 || s.height == 0) return DrawSprite(s, m, l, tint);
  // Border sizes in local units, shrunk when the rectangle is too small.
  float bl = s.border[0] / pxPerUnit, bt = s.border[1] / pxPerUnit;
  float br = s.border[2] / pxPerUnit, bb = s.border[3] / pxPerUnit;
  const float fx = std::min(1.f, l.w / std::max(1e-6f, bl + br));
  const float fy = std::min(1.f, l.h / std::max(1e-6f, bt + bb));
  bl *= fx; br *= fx; bt *= fy; bb *= fy;
  const float xs[4] = {l.x, l.x + bl, l.xMax() - br, l.xMax()};
  const float ys[4] = {l.yMax(), l.yMax() - bt, l.y + bb, l.y};  // top to bottom
  const float us[4] = {0, s.border[0] / float(s.width), 1 - s.border[2] / float(s.width), 1};
  const float vs[4] = {0, s.border[1] / float(s.height), 1 - s.border[3] / float(s.height), 1};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const Rect part{xs[col], ys[row + 1], xs[col + 1] - xs[col], ys[row] - ys[row + 1]};
      if (part.w <= 0 || part.h <= 0) continue;
      DrawSprite(s, m, part, tint, {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]});
    }
}

void Renderer::DrawRect(const Affine& m, Rect l, Color c) { DrawTexture(nullptr, m, l, c); }

namespace {

constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};

std::uint64_t Mix(std::uint64_t h, const void* data, std::size_t n) {
  // FNV-1a: enough to tell one recorded quad from another.
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

bool Overlap(const SDL_FRect& a, const SDL_FRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_FRect Union(const SDL_FRect& a, const SDL_FRect& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Where two lists of quads differ: the bounds of each quad one has and the
// other has not (with the pixel linear filtering reaches beyond it),
// clipped to `screen`. `reordered` when they hold the same quads in
// another order.
template <class Command>
std::vector<SDL_FRect> Differences(const std::vector<Command>& before, const std::vector<Command>& after,
                                   const SDL_FRect& screen, bool* reordered) {
  std::vector<std::uint64_t> was, now;
  for (auto& c : before) was.push_back(c.hash);
  for (auto& c : after) now.push_back(c.hash);
  std::sort(was.begin(), was.end());
  std::sort(now.begin(), now.end());
  std::vector<std::uint64_t> gone, added;
  std::set_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(gone));
  std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(added));
  *reordered = gone.empty() && added.empty();
  std::vector<SDL_FRect> regions;
  auto take = [&](const std::vector<Command>& list, std::vector<std::uint64_t>& hashes) {
    for (auto& c : list) {
      auto it = std::lower_bound(hashes.begin(), hashes.end(), c.hash);
      if (it == hashes.end() || *it != c.hash) continue;
      hashes.erase(it);
      const float x0 = std::max(screen.x, c.bounds.x - 2), y0 = std::max(screen.y, c.bounds.y - 2);
      const float x1 = std::min(screen.x + screen.w, c.bounds.x + c.bounds.w + 2);
      const float y1 = std::min(screen.y + screen.h, c.bounds.y + c.bounds.h + 2);
      if (x1 > x0 && y1 > y0) regions.push_back({x0, y0, x1 - x0, y1 - y0});
    }
  };
  take(before, gone);
  take(after, added);
  return regions;
}

float Area(const std::vector<SDL_FRect>& rects) {
  float area = 0;
  for (auto& r : rects) area += r.w * r.h;
  return area;
}

// Changed regions, merged until none overlap; a few at most.
std::vector<SDL_FRect> Merge(std::vector<SDL_FRect> rects) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < rects.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < rects.size() && !merged; ++j)
        if (Overlap(rects[i], rects[j])) {
          rects[i] = Union(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
  }
  if (rects.size() > 6) {
    SDL_FRect all = rects.front();
    for (auto& r : rects) all = Union(all, r);
    rects = {all};
  }
  return rects;
}

}  // namespace

std::uint64_t Renderer::Serial(SDL_Texture* t) {
  // A texture made again can land at the address of one that was freed; the
  // serial in its user data tells them apart.
  if (!t) return 0;
  auto serial = reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(t));
  if (serial == 0) {
    serial = static_cast<std::uintptr_t>(frames_->nextSerial++);
    SDL_SetTextureUserData(t, reinterpret_cast<void*>(serial));
  }
  return serial;
}

void Renderer::Record(SDL_Texture* t, const SDL_Vertex* v) {
  Frames::Command c;
  c.texture = t;
  std::memcpy(c.v, v, sizeof c.v);
  const std::uint64_t serial = Serial(t);
  std::uint64_t h = Mix(14695981039346656037ull, &serial, sizeof serial);
  for (int i = 0; i < 4; ++i) {
    const SDL_Vertex& x = v[i];
    h = Mix(h, &x.position, sizeof x.position);
    h = Mix(h, &x.color, sizeof x.color);
    h = Mix(h, &x.tex_coord, sizeof x.tex_coord);
  }
  c.hash = h;
  float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  for (int i = 0; i < 4; ++i) {
    const SDL_Vertex& x = v[i];
    x0 = std::min(x0, x.position.x);
    x1 = std::max(x1, x.position.x);
    y0 = std::min(y0, x.position.y);
    y1 = std::max(y1, x.position.y);
  }
  c.bounds = {x0, y0, x1 - x0, y1 - y0};
  frames_->recording.push_back(c);
}

namespace {

// The corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) of
// the rectangle [x0, x1] × [y0, y1] that (x, y) is, within `near`; -1 when
// it is none.
int CornerOf(float x, float y, float x0, float y0, float x1, float y1, float near) {
  auto at = [near](float a, float b) { return std::abs(a - b) <= near; };
  if (at(y, y0)) return at(x, x0) ? 0 : at(x, x1) ? 1 : -1;
  if (at(y, y1)) return at(x, x1) ? 2 : at(x, x0) ? 3 : -1;
  return -1;
}

}  // namespace

bool Renderer::DrawAligned(SDL_Texture* texture, const SDL_Vertex* v, float scale, float unit) {
  // A quad whose edges run along the screen's axes (upright or turned by
  // quarter turns, as connectors are), with whole texels and one colour, is
  // drawn as a copy of the image made once at its output size and turn.
  for (int i = 1; i < 4; ++i)
    if (std::memcmp(&v[0].color, &v[i].color, sizeof(SDL_Color)) != 0) return false;
  float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  float u0 = v[0].tex_coord.x, u1 = u0, t0 = v[0].tex_coord.y, t1 = t0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
    u0 = std::min(u0, v[i].tex_coord.x), u1 = std::max(u1, v[i].tex_coord.x);
    t0 = std::min(t0, v[i].tex_coord.y), t1 = std::max(t1, v[i].tex_coord.y);
  }
  if (x1 <= x0 || y1 <= y0 || u1 <= u0 || t1 <= t0) return false;
  int at[4], from[4], seen = 0;
  for (int i = 0; i < 4; ++i) {
    // A quarter turn in degrees leaves a corner a hair off the axis (the
    // cosine of 90° is not quite 0): far less than a pixel is still on it.
    at[i] = CornerOf(v[i].position.x, v[i].position.y, x0, y0, x1, y1, 1e-3f);
    from[i] = CornerOf(v[i].tex_coord.x, v[i].tex_coord.y, u0, t0, u1, t1, 0);
    if (at[i] < 0 || from[i] < 0) return false;
    seen |= 1 << at[i];
  }
  if (seen != 15) return false;
  // Texture corners taken in turn around the quad must go round the image
  // too (a turn or a mirror, never a twist).
  int turn = 0;
  for (int i = 0; i < 4; ++i) turn |= from[i] << (2 * at[i]);
  const int a = turn & 3, b = (turn >> 2) & 3;
  if (((a + 1) & 3) != b && ((a + 3) & 3) != b) return false;
  int tw = 0, th = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  const float sx0 = u0 * tw, sy0 = t0 * th, sx1 = u1 * tw, sy1 = t1 * th;
  auto whole = [](float f) { return std::abs(f - std::round(f)) < 0.01f; };
  if (!whole(sx0) || !whole(sy0) || !whole(sx1) || !whole(sy1)) return false;
  const SDL_Rect src{static_cast<int>(std::round(sx0)), static_cast<int>(std::round(sy0)),
                     static_cast<int>(std::round(sx1 - sx0)), static_cast<int>(std::round(sy1 - sy0))};
  const int x = static_cast<int>(std::round(x0 * scale)), y = static_cast<int>(std::round(y0 * scale));
  const int w = static_cast<int>(std::round(x1 * scale)) - x, h = static_cast<int>(std::round(y1 * scale)) - y;
  if (w <= 0 || h <= 0) return false;
  const SDL_FRect to = Placed({x, y, w, h}, unit);
  const SDL_Color col = v[0].color;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(texture, &mode);
  const bool white = col.r == 255 && col.g == 255 && col.b == 255;
  if (turn == ScaledImages::kUpright && w == src.w && h == src.h &&
      ((white && col.a == 255) || (mode == SDL_BLENDMODE_NONE && col.a == 255))) {
    // The image itself: as it is, or an opaque one tinted, which SDL copies
    // about as fast as it copies it plain.
    SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
    SDL_RenderCopyF(r_, texture, &src, &to);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    return true;
  }
  const ScaledImages::Copy copy = frames_->scaled.Get(r_, texture, Serial(texture), src, turn, w, h, col);
  if (!copy.texture) return false;
  SDL_RenderCopyF(r_, copy.texture, &copy.part, &to);
  return true;
}

SDL_FRect Renderer::Placed(const SDL_Rect& px, float unit) const {
  // SDL truncates the output position towards zero: half a pixel in, on
  // zero's side, lands it on the pixel. On the window the design area may
  // start inside the output (a letterbox), on a target of its own at 0.
  auto edge = [unit](int p, int from) { return (p + (p + from < 0 ? -0.5f : 0.5f)) / unit; };
  return {edge(px.x, origin_.x), edge(px.y, origin_.y), (px.w + 0.5f) / unit, (px.h + 0.5f) / unit};
}

bool Renderer::DrawQuad(SDL_Texture* texture, const SDL_Vertex* v, float scale, float unit) {
  // A quad at an angle, in one colour, drawn from a copy of the box around it
  // (kept once the same pose comes back): SDL turns and modulates a texture
  // pixel by pixel as it blends it, while the copy is a plain blend.
  for (int i = 1; i < 4; ++i)
    if (std::memcmp(&v[0].color, &v[i].color, sizeof(SDL_Color)) != 0) return false;
  float x0 = v[0].position.x * scale, x1 = x0, y0 = v[0].position.y * scale, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, v[i].position.x * scale), x1 = std::max(x1, v[i].position.x * scale);
    y0 = std::min(y0, v[i].position.y * scale), y1 = std::max(y1, v[i].position.y * scale);
  }
  const int x = static_cast<int>(std::floor(x0)), y = static_cast<int>(std::floor(y0));
  const int w = static_cast<int>(std::ceil(x1)) - x, h = static_cast<int>(std::ceil(y1)) - y;
  if (w <= 0 || h <= 0) return false;
  SDL_Vertex in[4];
  for (int i = 0; i < 4; ++i)
    in[i] = {{v[i].position.x * scale - x, v[i].position.y * scale - y}, v[i].color, v[i].tex_coord};
  const ScaledImages::Copy copy = frames_->scaled.GetQuad(r_, texture, Serial(texture), in, w, h);
  if (!copy.texture) return false;
  const SDL_FRect to = Placed({x, y, w, h}, unit);
  SDL_RenderCopyF(r_, copy.texture, &copy.part, &to);
  return true;
}

void Renderer::Draw(const void* command, float scale, bool unscaledTarget) {
  const auto& c = *static_cast<const Frames::Command*>(command);
  const SDL_Vertex* v = c.v;
  ++drawnQuads_;
  // On a target of its own (the still layer) the renderer does not scale:
  // positions are given in output pixels.
  const float unit = unscaledTarget ? 1.f : scale;
  origin_ = unscaledTarget ? Origin{} : frames_->origin;
  if (scale > 0 && c.texture && (DrawAligned(c.texture, v, scale, unit) || DrawQuad(c.texture, v, scale, unit))) return;
  // Geometry always blends: an opaque image may be drawn see-through or
  // rotated over what lies beneath.
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  if (c.texture) SDL_GetTextureBlendMode(c.texture, &mode);
  if (mode == SDL_BLENDMODE_NONE) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
  SDL_Vertex scaled[4];
  std::memcpy(scaled, c.v, sizeof scaled);
  if (unscaledTarget)
    for (SDL_Vertex& x : scaled) x.position = {x.position.x * scale, x.position.y * scale};
  SDL_RenderGeometry(r_, c.texture, scaled, 4, kIndices, 6);
  if (mode == SDL_BLENDMODE_NONE) SDL_SetTextureBlendMode(c.texture, mode);
}

bool Renderer::KeepsPixels() const {
  // SDL's software renderer draws into a surface that keeps its pixels from
  // one present to the next; an OpenGL back buffer does not.
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(r_, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
}

SDL_Rect Renderer::ToOutput(const SDL_FRect& r) const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  const float scale = std::min(w / design_.x, h / design_.y);
  const float ox = (w - design_.x * scale) / 2, oy = (h - design_.y * scale) / 2;
  const int x0 = std::max(0, static_cast<int>(std::floor(ox + r.x * scale)) - 2);
  const int y0 = std::max(0, static_cast<int>(std::floor(oy + r.y * scale)) - 2);
  const int x1 = std::min(w, static_cast<int>(std::ceil(ox + (r.x + r.w) * scale)) + 2);
  const int y1 = std::min(h, static_cast<int>(std::ceil(oy + (r.y + r.h) * scale)) + 2);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool Renderer::EndFrame(bool full) {
  Frames& f = *frames_;
  const SDL_FRect screen{0, 0, design_.x, design_.y};
  bool whole = full || lost_ || !KeepsPixels() || !SameColor(f.clear, f.shownClear);
  std::vector<SDL_FRect> damage;
  if (!whole) {
    const bool same = f.recording.size() == f.shown.size() &&
                      std::equal(f.recording.begin(), f.recording.end(), f.shown.begin(),
                                 [](auto& a, auto& b) { return a.hash == b.hash; });
    if (same && !lost_) {
      f.recording.clear();
      drawnArea_ = 0;
      drawnQuads_ = 0;
      return false;
    }
    // What was drawn and is gone, and what is new: the regions of both.
    bool reordered = false;
    damage = Merge(Differences(f.shown, f.recording, screen, &reordered));
    // Only the order changed (nothing to bound), or most of it changed.
    if (reordered || Area(damage) > 0.6f * screen.w * screen.h) whole = true;
    if (!whole && damage.empty()) {
      f.recording.clear();
      drawnArea_ = 0;
      drawnQuads_ = 0;
      return false;
    }
  }
  // Output pixels per design pixel, for copies drawn at their output size;
  // 0 where the renderer scales for free (a GPU).
  float scale = 0;
  if (KeepsPixels()) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    scale = std::min(w / design_.x, h / design_.y);
    f.origin = {(w - static_cast<int>(std::floor(design_.x * scale))) / 2,
                (h - static_cast<int>(std::floor(design_.y * scale))) / 2};
  }
  drawnQuads_ = 0;
  {
    // How long each quad has been the same, wherever it moved in the order
    // (a piece shown or hidden below shifts every one above it).
    struct Was {
      std::uint64_t hash;
      unsigned stable;
      bool taken = false;  // by a twin quad, which counts on its own
    };
    std::vector<Was> was;
    for (auto& c : f.shown) was.push_back({c.hash, c.stable});
    std::sort(was.begin(), was.end(), [](const Was& a, const Was& b) { return a.hash < b.hash; });
    for (auto& c : f.recording) {
      auto it = std::lower_bound(was.begin(), was.end(), c.hash, [](const Was& a, std::uint64_t h) { return a.hash < h; });
      while (it != was.end() && it->hash == c.hash && it->taken) ++it;
      const bool found = it != was.end() && it->hash == c.hash;
      c.stable = found ? it->stable + 1 : 0;
      if (found) it->taken = true;
    }
  }
  const bool layered = scale > 0 && StillLayer(scale);
  auto fill = [this](Color c, const SDL_FRect& r) {
    SDL_SetRenderDrawColor(r_, static_cast<Uint8>(c.r * 255), static_cast<Uint8>(c.g * 255),
                           static_cast<Uint8>(c.b * 255), 255);
    SDL_RenderFillRectF(r_, &r);
  };
  f.presentRects.clear();
  drawnArea_ = 0;
  if (whole) {
    SDL_RenderSetClipRect(r_, nullptr);
    FillLetterbox();
    fill(f.clear, screen);
    if (layered) CopyLayer(screen, scale);
    for (auto& c : f.recording)
      if (!c.inLayer) Draw(&c, scale);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    drawnArea_ = static_cast<double>(w) * h;
  } else {
    for (auto& d : damage) {
      const SDL_Rect clip{static_cast<int>(std::floor(d.x)), static_cast<int>(std::floor(d.y)),
                          static_cast<int>(std::ceil(d.x + d.w) - std::floor(d.x)),
                          static_cast<int>(std::ceil(d.y + d.h) - std::floor(d.y))};
      const SDL_FRect area{static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
                           static_cast<float>(clip.h)};
      SDL_RenderSetClipRect(r_, &clip);
      if (layered) CopyLayer(area, scale);
      else fill(f.clear, area);
      for (auto& c : f.recording)
        if (!c.inLayer && Overlap(c.bounds, area)) Draw(&c, scale);
      const SDL_Rect out = ToOutput(area);
      f.presentRects.push_back(out);
      drawnArea_ += static_cast<double>(out.w) * out.h;
    }
    SDL_RenderSetClipRect(r_, nullptr);
  }
  f.scaled.EndFrame();
  f.shownClear = f.clear;
  std::swap(f.shown, f.recording);
  f.recording.clear();
  lost_ = false;
  return true;
}

bool Renderer::StillLayer(float scale) {
  Frames& f = *frames_;
  // Commands unchanged for this many drawn frames count as still.
  constexpr unsigned kStill = 8;
  // The layer holds what is still and lies under nothing that is not: what
  // is drawn over the layer's copy is then drawn in its own order.
  std::vector<SDL_FRect> above;
  std::vector<Frames::Command> held;
  for (auto& c : f.recording) {
    const SDL_FRect reach{c.bounds.x - 2, c.bounds.y - 2, c.bounds.w + 4, c.bounds.h + 4};
    c.inLayer = c.stable >= kStill &&
                std::none_of(above.begin(), above.end(), [&](const SDL_FRect& a) { return Overlap(a, reach); });
    if (c.inLayer) held.push_back(c);
    else above.push_back(reach);
  }
  if (held.empty()) {
    f.layerCommands.clear();
    return false;
  }
  const int w = static_cast<int>(std::round(design_.x * scale)), h = static_cast<int>(std::round(design_.y * scale));
  bool whole = !SameColor(f.layerClear, f.clear) || f.layerCommands.empty();
  if (!f.layer || f.layerW != w || f.layerH != h) {
    if (f.layer) SDL_DestroyTexture(f.layer);
    f.layer = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    f.layerW = w;
    f.layerH = h;
    if (!f.layer) {
      for (auto& c : f.recording) c.inLayer = false;
      f.layerCommands.clear();
      return false;
    }
    SDL_SetTextureBlendMode(f.layer, SDL_BLENDMODE_NONE);
    whole = true;
  }
  const SDL_FRect screen{0, 0, design_.x, design_.y};
  std::vector<SDL_FRect> regions;
  if (!whole) {
    const bool same = std::equal(held.begin(), held.end(), f.layerCommands.begin(), f.layerCommands.end(),
                                 [](auto& a, auto& b) { return a.hash == b.hash; });
    if (same) return true;
    bool reordered = false;
    regions = Merge(Differences(f.layerCommands, held, screen, &reordered));
    if (reordered || Area(regions) > 0.6f * screen.w * screen.h) whole = true;
  }
  if (whole) regions = {screen};
  SDL_Texture* target = SDL_GetRenderTarget(r_);
  SDL_SetRenderTarget(r_, f.layer);
  SDL_SetRenderDrawColor(r_, static_cast<Uint8>(f.clear.r * 255), static_cast<Uint8>(f.clear.g * 255),
                         static_cast<Uint8>(f.clear.b * 255), 255);
  for (const SDL_FRect& d : regions) {
    // Output pixels: the layer is a target of its own, unscaled.
    const int x0 = static_cast<int>(std::floor(d.x * scale)), y0 = static_cast<int>(std::floor(d.y * scale));
    const SDL_Rect clip{x0, y0, static_cast<int>(std::ceil((d.x + d.w) * scale)) - x0,
                        static_cast<int>(std::ceil((d.y + d.h) * scale)) - y0};
    SDL_RenderSetClipRect(r_, &clip);
    SDL_RenderFillRect(r_, &clip);
    for (auto& c : held) {
      if (!Overlap(c.bounds, d)) continue;
      Draw(&c, scale, true);
      // A copy made for this draw switched targets and back, and the
      // layer's clip went with it.
      if (SDL_GetRenderTarget(r_) != f.layer) SDL_SetRenderTarget(r_, f.layer);
      if (!SDL_RenderIsClipEnabled(r_)) SDL_RenderSetClipRect(r_, &clip);
    }
  }
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderTarget(r_, target);
  f.layerCommands = std::move(held);
  f.layerClear = f.clear;
  return true;
}

void Renderer::FillLetterbox() {
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  // A window of the design's shape has no bars to fill, and the art is not
  // decoded for them: the first frame would wait on it.
  if (letterbox_.empty() || std::abs(w * design_.y - h * design_.x) < design_.x) return;
  Sprite* s = res_.GetSprite(letterbox_);
  SDL_Texture* t = s ? res_.TextureOf(*s, r_) : nullptr;
  if (!t || s->width <= 0 || s->height <= 0) return;
  // The art covers the whole output at its own aspect, once per whole
  // redraw (a resize, an exposure); the design area is drawn over it.
  SDL_RenderSetLogicalSize(r_, 0, 0);
  SDL_RenderSetScale(r_, 1, 1);
  SDL_RenderSetViewport(r_, nullptr);
  const float k = std::max(static_cast<float>(w) / s->width, static_cast<float>(h) / s->height);
  const SDL_FRect to{(w - s->width * k) / 2, (h - s->height * k) / 2, s->width * k, s->height * k};
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, 255);
  SDL_RenderCopyF(r_, t, nullptr, &to);
  SDL_RenderSetLogicalSize(r_, static_cast<int>(design_.x), static_cast<int>(design_.y));
}

void Renderer::CopyLayer(const SDL_FRect& area, float scale) {
  const int x = static_cast<int>(std::round(area.x * scale)), y = static_cast<int>(std::round(area.y * scale));
  const int w = static_cast<int>(std::round((area.x + area.w) * scale)) - x;
  const int h = static_cast<int>(std::round((area.y + area.h) * scale)) - y;
  const SDL_Rect from{x, y, w, h};
  const SDL_FRect to{(x + 0.5f) / scale, (y + 0.5f) / scale, (w + 0.5f) / scale, (h + 0.5f) / scale};
  SDL_RenderCopyF(r_, frames_->layer, &from, &to);
}

void Renderer::Present() {
  Frames& f = *frames_;
  if (window_ && !f.presentRects.empty() && KeepsPixels()) {
    // Only the changed regions go to the screen.
    SDL_RenderFlush(r_);
    SDL_UpdateWindowSurfaceRects(window_, f.presentRects.data(), static_cast<int>(f.presentRects.size()));
  } else {
    SDL_RenderPresent(r_);
  }
  f.presentRects.clear();
}

bool Renderer::SavePng(const std::filesystem::path& file, std::string* error) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // Read the whole output, letterbox included, then restore the scaling.
  SDL_RenderSetLogicalSize(r_, 0, 0);
  SDL_RenderSetScale(r_, 1, 1);
  SDL_RenderSetViewport(r_, nullptr);
  const int rc = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
  SDL_RenderSetLogicalSize(r_, static_cast<int>(design_.x), static_cast<int>(design_.y));
  bool ok = rc == 0;
  if (!ok && error) *error = SDL_GetError();
  if (ok) {
    std::string why;
    const ImageLibrary* images = Images(&why);
    if (!images || images->SavePNG(s, file.string().c_str()) != 0) {
      ok = false;
      if (error) *error = images ? SDL_GetError() : why;
    }
  }
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace tessoro::platform
