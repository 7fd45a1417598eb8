#include "platform/render/sdl_render_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/render/draw_libraries.h"
#include "platform/render/sdl_handles.h"
#include "platform/render/stretch.h"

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
// resample and a plain blit, never a texture of its own. Copies are
// resampled straight from the image's pixels into theirs (streaming
// textures, which the software renderer keeps in place), not drawn
// through the renderer: that skips its target switches and the
// intermediate surfaces it makes to scale and modulate in one pass.
class ScaledImages {
 public:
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
    SDL_Texture* t = Make(r, key, SDL_TEXTUREACCESS_STREAMING);
    const bool kept = t != nullptr;
    bool made = false;
    if (kept && scratchKey_ == key) {
      // A twin drawn just before (the bursts of one explosion, cells that
      // pop together) left this very copy in the scratch texture: its
      // pixels are taken rather than resampled again.
      made = CopyPixels(scratch_.get(), t, w, h);
    } else {
      if (!kept && !(t = Scratch(r, scratch_, scratchW_, scratchH_, w, h, SDL_TEXTUREACCESS_STREAMING))) return {};
      scratchKey_.reset();
      made = Stretch(from, fromPart, t, w, h, tint);
      if (made && !kept) scratchKey_ = key;
    }
    if (!made) {
      if (kept) Forget(key);
      return {};
    }
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &mode);
    SDL_SetTextureBlendMode(t, mode == SDL_BLENDMODE_NONE && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return {t, {0, 0, w, h}};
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
    if (!(t = Make(r, key, SDL_TEXTUREACCESS_TARGET, kKeepFrames)) &&
        !(t = Scratch(r, quadScratch_, quadScratchW_, quadScratchH_, w, h, SDL_TEXTUREACCESS_TARGET)))
      return {};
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
    return it->second.texture.get();
  }
  // An empty copy for `key`, made only for what is drawn again and again: a
  // size drawn in the frame before too (a tween that scales makes a new size
  // every frame), or a pose drawn within the frames a copy is kept for (a
  // spin comes back to it a cycle later).
  SDL_Texture* Make(SDL_Renderer* r, const Key& key, SDL_TextureAccess access, std::uint64_t within = 1) {
    auto [seen, fresh] = seen_.try_emplace(key, frame_);
    const bool again = !fresh && frame_ - seen->second <= within;
    seen->second = frame_;
    if (!again || static_cast<long long>(key.outW) * key.outH > kBudget / 4) return nullptr;
    return Keep(r, key, access);
  }
  SDL_Texture* Keep(SDL_Renderer* r, const Key& key, SDL_TextureAccess access) {
    TexturePtr t(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, access, key.outW, key.outH));
    if (!t) return nullptr;
    SDL_Texture* kept = t.get();
    entries_.emplace(key, Entry{std::move(t), frame_});
    pixels_ += static_cast<long long>(key.outW) * key.outH;
    return kept;
  }
  void Forget(const Key& key) {
    if (entries_.erase(key) != 0) pixels_ -= static_cast<long long>(key.outW) * key.outH;
  }
  // The texture a copy drawn once is made in (one that is written to
  // directly, one that SDL draws into); grown as needed, never past the
  // size of the largest copy kept.
  static SDL_Texture* Scratch(SDL_Renderer* r, TexturePtr& scratch, int& sw, int& sh, int w, int h,
                              SDL_TextureAccess access) {
    if (static_cast<long long>(w) * h > kBudget / 4) return nullptr;
    if (scratch && w <= sw && h <= sh) return scratch.get();
    scratch.reset();
    sw = std::max(w, sw);
    sh = std::max(h, sh);
    scratch.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, access, sw, sh));
    if (!scratch) sw = sh = 0;
    return scratch.get();
  }
  // The pixels of `src` of `from` resampled into the top-left w × h of `to`
  // (both textures written to directly), tinted as SDL modulates: scaled
  // first, then each channel times the tint's, which costs a fraction of
  // SDL modulating as it scales. The image's own filter: linear (our own
  // resampler, SDL's arithmetic, the tint in the same pass), or the nearest
  // texel.
  bool Stretch(SDL_Texture* from, const SDL_Rect& src, SDL_Texture* to, int w, int h, SDL_Color tint) {
    void* in = nullptr;
    int inPitch = 0;
    if (SDL_LockTexture(from, &src, &in, &inPitch) != 0) return false;
    SDL_UnlockTexture(from);  // the software renderer's pixels stay where they are
    void* out = nullptr;
    int outPitch = 0;
    const SDL_Rect part{0, 0, w, h};
    if (SDL_LockTexture(to, &part, &out, &outPitch) != 0) return false;
    bool ok = true;
    bool tinted = false;
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_GetTextureScaleMode(from, &mode);
    if (src.w == w && src.h == h) {
      CopyRows(in, inPitch, out, outPitch, w, h);
    } else if (mode != SDL_ScaleModeNearest) {
      // SDL's linear stretch is most of a chain's drawing: its pixels, for
      // about two thirds of its cost.
      stretch_(static_cast<const std::uint32_t*>(in), inPitch, src.w, src.h, static_cast<std::uint32_t*>(out), outPitch, w,
               h, {tint.r, tint.g, tint.b, tint.a});
      tinted = true;
    } else {
      SurfacePtr a(SDL_CreateRGBSurfaceWithFormatFrom(in, src.w, src.h, 32, inPitch, SDL_PIXELFORMAT_ARGB8888));
      SurfacePtr b(SDL_CreateRGBSurfaceWithFormatFrom(out, w, h, 32, outPitch, SDL_PIXELFORMAT_ARGB8888));
      ok = a && b && SDL_SoftStretch(a.get(), nullptr, b.get(), nullptr) == 0;
    }
    if (ok && !tinted && Rgba(tint) != Rgba(kWhite)) {
      for (int y = 0; y < h; ++y)
        Modulate(reinterpret_cast<std::uint32_t*>(static_cast<char*>(out) + static_cast<std::ptrdiff_t>(y) * outPitch), w,
                 tint);
    }
    SDL_UnlockTexture(to);
    return ok;
  }
  // ARGB pixels times a colour, channel by channel, as SDL modulates.
  static void Modulate(std::uint32_t* px, int n, SDL_Color c) {
    const std::uint32_t mr = c.r, mg = c.g, mb = c.b, ma = c.a;
    for (int i = 0; i < n; ++i) {
      const std::uint32_t p = px[i];
      const std::uint32_t a = (p >> 24) * ma / 255, r = ((p >> 16) & 255) * mr / 255;
      const std::uint32_t g = ((p >> 8) & 255) * mg / 255, b = (p & 255) * mb / 255;
      px[i] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  // w × h pixels from rows `inPitch` bytes apart to rows `outPitch` apart.
  static void CopyRows(const void* in, int inPitch, void* out, int outPitch, int w, int h) {
    for (int y = 0; y < h; ++y)
      std::memcpy(static_cast<char*>(out) + static_cast<std::ptrdiff_t>(y) * outPitch,
                  static_cast<const char*>(in) + static_cast<std::ptrdiff_t>(y) * inPitch, static_cast<std::size_t>(w) * 4);
  }
  // The top-left w × h of one texture written to directly into another.
  static bool CopyPixels(SDL_Texture* from, SDL_Texture* to, int w, int h) {
    void* in = nullptr;
    void* out = nullptr;
    int inPitch = 0, outPitch = 0;
    const SDL_Rect part{0, 0, w, h};
    if (SDL_LockTexture(from, &part, &in, &inPitch) != 0) return false;
    SDL_UnlockTexture(from);
    if (SDL_LockTexture(to, &part, &out, &outPitch) != 0) return false;
    CopyRows(in, inPitch, out, outPitch, w, h);
    SDL_UnlockTexture(to);
    return true;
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
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &src, &pixels, &pitch) != 0) return nullptr;
    SDL_UnlockTexture(texture);
    std::vector<std::uint32_t> in(static_cast<std::size_t>(src.w) * src.h), out(in.size());
    CopyRows(pixels, pitch, in.data(), src.w * 4, src.w, src.h);
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) {
        const int sx = ux[c0] * (src.w - 1) + ax * x + bx * y, sy = uy[c0] * (src.h - 1) + ay * x + by * y;
        out[static_cast<std::size_t>(y) * ow + x] = in[static_cast<std::size_t>(sy) * src.w + sx];
      }
    SDL_Texture* t = Keep(r, key, SDL_TEXTUREACCESS_STREAMING);  // a source of copies, read directly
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
        SDL_QueryTexture(it->second.texture.get(), nullptr, nullptr, &w, &h);
        pixels_ -= static_cast<long long>(w) * h;
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  static constexpr long long kBudget = 3'000'000;  // pixels, 12 MB
  static constexpr std::uint64_t kKeepFrames = 120;
  static constexpr std::uint64_t kSweepFrames = 16;
  struct Entry {
    TexturePtr texture;
    std::uint64_t used;
  };
  std::map<Key, Entry> entries_;
  std::map<Key, std::uint64_t> seen_;  // what was drawn without a copy, by the frame it was last drawn in
  long long pixels_ = 0;
  std::uint64_t frame_ = 0;
  TexturePtr scratch_, quadScratch_;
  int scratchW_ = 0, scratchH_ = 0, quadScratchW_ = 0, quadScratchH_ = 0;
  std::optional<Key> scratchKey_;  // the copy the scratch holds, if it holds one
  LinearStretch stretch_;
};

class SdlTexture final : public Texture {
 public:
  SdlTexture(TexturePtr t, int w, int h, std::uint64_t serial) : Texture(w, h, serial), t_(std::move(t)) {}
  SDL_Texture* sdl() const { return t_.get(); }

 private:
  TexturePtr t_;
};

SDL_Texture* Sdl(Texture* t) { return t ? static_cast<SdlTexture*>(t)->sdl() : nullptr; }

constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};

// One ARGB pixel blended over another with the very arithmetic of SDL's
// blit (each channel's two parts cut to whole values before they are
// added), so that a copy blended here and one SDL blends agree to the bit.
std::uint32_t BlendPixel(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t a = s >> 24, ia = 255 - a;
  if (a == 0) return d;
  if (a == 255) return s;
  std::uint32_t out = ((255 * a >> 8) + ((d >> 24) * ia >> 8)) << 24;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((s >> shift) & 255) * a >> 8) + (((d >> shift) & 255) * ia >> 8)) << shift;
  return out;
}

// A row of n pixels blended over another; four at a time where SSE2 is.
void BlendRow(const std::uint32_t* s, std::uint32_t* d, int n) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  const __m128i alphaLane = _mm_set1_epi32(static_cast<int>(0xff000000u)), opaque = _mm_set1_epi32(255);
  for (; i + 4 <= n; i += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i a32 = _mm_srli_epi32(sp, 24);
    // Four clear pixels, or four opaque ones (most of a sprite's edge and
    // of its body), need no arithmetic.
    const __m128i clear = _mm_cmpeq_epi32(a32, zero), solid = _mm_cmpeq_epi32(a32, opaque);
    if (_mm_movemask_epi8(clear) == 0xffff) continue;
    if (_mm_movemask_epi8(solid) == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sp);
      continue;
    }
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    // Each pixel's alpha in all four of its 16-bit channels.
    const __m128i a16 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
    const __m128i aLo = _mm_unpacklo_epi32(a16, a16), aHi = _mm_unpackhi_epi32(a16, a16);
    // The source's alpha channel counts as 255, as SDL has it.
    const __m128i s255 = _mm_or_si128(sp, alphaLane);
    auto mix = [&](__m128i sc, __m128i dc, __m128i a) {
      return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sc, a), 8),
                           _mm_srli_epi16(_mm_mullo_epi16(dc, _mm_sub_epi16(full, a)), 8));
    };
    __m128i r = _mm_packus_epi16(mix(_mm_unpacklo_epi8(s255, zero), _mm_unpacklo_epi8(dp, zero), aLo),
                                 mix(_mm_unpackhi_epi8(s255, zero), _mm_unpackhi_epi8(dp, zero), aHi));
    // Clear pixels keep what is there, opaque ones replace it.
    r = _mm_or_si128(_mm_andnot_si128(clear, r), _mm_and_si128(clear, dp));
    r = _mm_or_si128(_mm_andnot_si128(solid, r), _mm_and_si128(solid, sp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
  }
#endif
  for (; i < n; ++i) d[i] = BlendPixel(s[i], d[i]);
}

// The copies drawn in place of quads, and where the output in hand starts
// in output pixels, for Placed.
struct QuadCopies {
  explicit QuadCopies(SDL_Renderer* r) : r_(r) {}
  bool DrawAligned(SDL_Texture* texture, std::uint64_t serial, const SDL_Vertex* quad, float scale, float unit);
  bool DrawQuad(SDL_Texture* texture, std::uint64_t serial, const SDL_Vertex* quad, float scale, float unit);
  // A rectangle of output pixels as the copy call takes it, in `unit`s.
  SDL_FRect Placed(const SDL_Rect& px, float unit) const;
  // `part` of `t` (a texture written to directly, drawn unmodulated) onto
  // output pixel (x, y) of `direct_`, blended or copied as `t` says; false
  // where that cannot be, and SDL is to draw it.
  bool Blit(SDL_Texture* t, const SDL_Rect& part, int x, int y);

  SDL_Renderer* r_;
  // The output's pixels where a copy lands on them one to one (the design
  // area at one output pixel per design pixel, drawing on the output), and
  // the part of them drawn on; null otherwise. Blending a row here costs a
  // fraction of SDL's blit.
  SDL_Surface* direct_ = nullptr;
  SDL_Rect directClip_{};
  ScaledImages scaled;
  struct Origin {
    int x = 0, y = 0;
  } origin_;
};

// The corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) of
// the rectangle [x0, x1] × [y0, y1] that (x, y) is, within `near`; -1 when
// it is none.
int CornerOf(float x, float y, float x0, float y0, float x1, float y1, float near) {
  auto at = [near](float a, float b) { return std::abs(a - b) <= near; };
  if (at(y, y0)) return at(x, x0) ? 0 : at(x, x1) ? 1 : -1;
  if (at(y, y1)) return at(x, x1) ? 2 : at(x, x0) ? 3 : -1;
  return -1;
}

bool QuadCopies::DrawAligned(SDL_Texture* texture, std::uint64_t serial, const SDL_Vertex* v, float scale, float unit) {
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
    if (white && Blit(texture, src, x, y)) return true;
    SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
    SDL_RenderCopyF(r_, texture, &src, &to);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    return true;
  }
  const ScaledImages::Copy copy = scaled.Get(r_, texture, serial, src, turn, w, h, col);
  if (!copy.texture) return false;
  if (!Blit(copy.texture, copy.part, x, y)) SDL_RenderCopyF(r_, copy.texture, &copy.part, &to);
  return true;
}

bool QuadCopies::Blit(SDL_Texture* t, const SDL_Rect& part, int x, int y) {
  if (!direct_) return false;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(t, &mode);
  Uint8 r = 0, g = 0, b = 0, a = 0;
  SDL_GetTextureColorMod(t, &r, &g, &b);
  SDL_GetTextureAlphaMod(t, &a);
  if ((mode != SDL_BLENDMODE_BLEND && mode != SDL_BLENDMODE_NONE) || (r & g & b & a) != 255) return false;
  const SDL_Rect& c = directClip_;
  const int x0 = std::max(x, c.x), y0 = std::max(y, c.y);
  const int x1 = std::min(x + part.w, c.x + c.w), y1 = std::min(y + part.h, c.y + c.h);
  if (x1 <= x0 || y1 <= y0) return true;
  const SDL_Rect from{part.x + x0 - x, part.y + y0 - y, x1 - x0, y1 - y0};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(t, &from, &pixels, &pitch) != 0) return false;
  SDL_UnlockTexture(t);
  SDL_RenderFlush(r_);  // whatever SDL still has to draw lies underneath
  for (int row = 0; row < from.h; ++row) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(pixels) +
                                                             static_cast<std::ptrdiff_t>(row) * pitch);
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<char*>(direct_->pixels) +
                                                 static_cast<std::ptrdiff_t>(y0 + row) * direct_->pitch) + x0;
    if (mode == SDL_BLENDMODE_NONE) std::memcpy(out, in, static_cast<std::size_t>(from.w) * 4);
    else BlendRow(in, out, from.w);
  }
  return true;
}

SDL_FRect QuadCopies::Placed(const SDL_Rect& px, float unit) const {
  // SDL truncates the output position towards zero: half a pixel in, on
  // zero's side, lands it on the pixel. On the window the design area may
  // start inside the output (a letterbox), on a target of its own at 0.
  auto edge = [unit](int p, int from) { return (p + (p + from < 0 ? -0.5f : 0.5f)) / unit; };
  return {edge(px.x, origin_.x), edge(px.y, origin_.y), (px.w + 0.5f) / unit, (px.h + 0.5f) / unit};
}

bool QuadCopies::DrawQuad(SDL_Texture* texture, std::uint64_t serial, const SDL_Vertex* v, float scale, float unit) {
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
  const ScaledImages::Copy copy = scaled.GetQuad(r_, texture, serial, in, w, h);
  if (!copy.texture) return false;
  const SDL_FRect to = Placed({x, y, w, h}, unit);
  SDL_RenderCopyF(r_, copy.texture, &copy.part, &to);
  return true;
}

}  // namespace

struct SdlRenderBackend::Copies : QuadCopies {
  using QuadCopies::QuadCopies;
};

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* r, Vec2 designSize)
    : r_(r), design_(designSize), copies_(std::make_unique<Copies>(r)) {
  // SDL's software renderer draws into a surface that keeps its pixels from
  // one present to the next; an OpenGL back buffer does not.
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
  SDL_RenderSetLogicalSize(r_, static_cast<int>(design_.x), static_cast<int>(design_.y));
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

SdlRenderBackend::~SdlRenderBackend() = default;

SDL_Texture* SdlRenderBackend::Native(Texture* t) { return Sdl(t); }

std::unique_ptr<Texture> SdlRenderBackend::CreateTexture(const Pixels& pixels, BlendMode blend, bool linear,
                                                         std::string* error) {
  // On the software renderer copies are resampled from the image's pixels
  // in place, which SDL gives only for a streaming texture.
  TexturePtr t(SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888,
                                 software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, pixels.width,
                                 pixels.height));
  if (!t || SDL_UpdateTexture(t.get(), nullptr, pixels.data, pixels.pitch) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_SetTextureBlendMode(t.get(), blend == BlendMode::kNone ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (linear) SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
  return std::make_unique<SdlTexture>(std::move(t), pixels.width, pixels.height, nextSerial_++);
}

bool SdlRenderBackend::UpdateTexture(Texture& t, const Pixels& pixels) {
  if (pixels.width != t.width() || pixels.height != t.height()) return false;
  return SDL_UpdateTexture(Sdl(&t), nullptr, pixels.data, pixels.pitch) == 0;
}

std::unique_ptr<Texture> SdlRenderBackend::CreateTarget(int w, int h) {
  TexturePtr t(SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_NONE);
  return std::make_unique<SdlTexture>(std::move(t), w, h, nextSerial_++);
}

PixelRect SdlRenderBackend::OutputSize() const {
  PixelRect out;
  SDL_GetRendererOutputSize(r_, &out.w, &out.h);
  return out;
}

bool SdlRenderBackend::KeepsPixels() const { return software_; }

void SdlRenderBackend::SetTarget(Texture* target) {
  target_ = target;
  SDL_SetRenderTarget(r_, Sdl(target));
}

void SdlRenderBackend::SetClip(const PixelRect* clip) {
  clipped_ = clip != nullptr;
  if (clip) clip_ = *clip;
  const SDL_Rect r{clip_.x, clip_.y, clip_.w, clip_.h};
  SDL_RenderSetClipRect(r_, clip ? &r : nullptr);
}

void SdlRenderBackend::Clear(Rgba8 c) {
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(r_);
}

void SdlRenderBackend::FillRect(const Rect& area, Rgba8 c) {
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  const SDL_FRect r{area.x, area.y, area.w, area.h};
  // SDL's software renderer blends a fill pixel by pixel even when it is
  // opaque; unblended it is a plain fill, with the same pixels.
  if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRectF(r_, &r);
  if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void SdlRenderBackend::DrawQuad(Texture* t, const Vertex* quad, const QuadPlacement& p) {
  SDL_Texture* texture = Sdl(t);
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = {{quad[i].position.x, quad[i].position.y},
            {quad[i].color.r, quad[i].color.g, quad[i].color.b, quad[i].color.a},
            {quad[i].uv.x, quad[i].uv.y}};
  Copies& c = *copies_;
  c.origin_ = p.onTarget ? Copies::Origin{} : Copies::Origin{p.originX, p.originY};
  c.direct_ = nullptr;
  if (!p.onTarget && p.scale == 1 && p.unit == 1 && p.originX == 0 && p.originY == 0) {
    if (SDL_Surface* out = DirectOutput()) {
      c.direct_ = out;
      c.directClip_ = DirectClip(out);
    }
  }
  const bool copied = p.scale > 0 && texture &&
                      (c.DrawAligned(texture, t->serial(), v, p.scale, p.unit) ||
                       c.DrawQuad(texture, t->serial(), v, p.scale, p.unit));
  if (!copied) {
    // Geometry always blends: an opaque image may be drawn see-through or
    // rotated over what lies beneath.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (texture) SDL_GetTextureBlendMode(texture, &mode);
    if (mode == SDL_BLENDMODE_NONE) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (p.onTarget)
      for (SDL_Vertex& x : v) x.position = {x.position.x * p.scale, x.position.y * p.scale};
    SDL_RenderGeometry(r_, texture, v, 4, kIndices, 6);
    if (mode == SDL_BLENDMODE_NONE) SDL_SetTextureBlendMode(texture, mode);
  }
  // A copy made for this draw switched targets and back; from one target
  // to another SDL forgets the clip on the way.
  if (target_ && SDL_GetRenderTarget(r_) != Sdl(target_)) SDL_SetRenderTarget(r_, Sdl(target_));
  if (clipped_ && !SDL_RenderIsClipEnabled(r_)) {
    const SDL_Rect r{clip_.x, clip_.y, clip_.w, clip_.h};
    SDL_RenderSetClipRect(r_, &r);
  }
}

SDL_Surface* SdlRenderBackend::DirectOutput() const {
  if (target_ || !software_) return nullptr;
  SDL_Surface* out = window_ ? SDL_GetWindowSurface(window_) : surface_;
  const PixelRect size = OutputSize();
  if (!out || SDL_MUSTLOCK(out) || out->w != size.w || out->h != size.h) return nullptr;
  const Uint32 f = out->format->format;
  return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888 ? out : nullptr;
}

SDL_Rect SdlRenderBackend::DirectClip(const SDL_Surface* out) const {
  SDL_Rect all{0, 0, out->w, out->h};
  const SDL_Rect clip{clip_.x, clip_.y, clip_.w, clip_.h};
  if (clipped_ && !SDL_IntersectRect(&all, &clip, &all)) all = {0, 0, 0, 0};
  return all;
}

void SdlRenderBackend::Copy(Texture& texture, const PixelRect& src, const Rect& to) {
  const SDL_Rect from{src.x, src.y, src.w, src.h};
  const SDL_FRect dst{to.x, to.y, to.w, to.h};
  if (!CopyRows(texture, from, dst)) SDL_RenderCopyF(r_, Sdl(&texture), &from, &dst);
}

bool SdlRenderBackend::CopyRows(Texture& texture, const SDL_Rect& from, const SDL_FRect& to) {
  // The still layer copied back under a changed region: SDL blits it to the
  // window's format pixel by pixel, masking each one, while its pixels are
  // opaque and laid out as the window's already. Read straight into the
  // output's rows, a row copy each, where the design area is the output at
  // one pixel per design pixel.
  SDL_Surface* out = DirectOutput();
  SDL_Texture* t = Sdl(&texture);
  if (!out || out->w != static_cast<int>(design_.x) || out->h != static_cast<int>(design_.y)) return false;
  Uint32 format = 0;
  int access = 0;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  Uint8 cr = 0, cg = 0, cb = 0, ca = 0;
  if (SDL_QueryTexture(t, &format, &access, nullptr, nullptr) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
      access != SDL_TEXTUREACCESS_TARGET || SDL_GetTextureBlendMode(t, &mode) != 0 || mode != SDL_BLENDMODE_NONE ||
      SDL_GetTextureColorMod(t, &cr, &cg, &cb) != 0 || SDL_GetTextureAlphaMod(t, &ca) != 0 || (cr & cg & cb & ca) != 255)
    return false;
  // SDL lands a copy on whole pixels, cut towards zero.
  const SDL_Rect at{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w), static_cast<int>(to.h)};
  if (at.w != from.w || at.h != from.h || at.x < 0 || at.y < 0) return false;
  SDL_Rect land = DirectClip(out);
  if (!SDL_IntersectRect(&land, &at, &land)) return true;
  const SDL_Rect part{from.x + land.x - at.x, from.y + land.y - at.y, land.w, land.h};
  if (part.x < 0 || part.y < 0 || part.x + part.w > texture.width() || part.y + part.h > texture.height()) return false;
  // Read from the layer as the target; coming back to the output, SDL puts
  // back its scaling and clip.
  if (SDL_SetRenderTarget(r_, t) != 0) return false;
  void* rows = static_cast<char*>(out->pixels) + static_cast<std::ptrdiff_t>(land.y) * out->pitch + land.x * 4;
  const bool read = SDL_RenderReadPixels(r_, &part, SDL_PIXELFORMAT_ARGB8888, rows, out->pitch) == 0;
  SDL_SetRenderTarget(r_, nullptr);
  return read;
}

void SdlRenderBackend::CopyToOutput(Texture& texture, const Rect& to) {
  SDL_RenderSetLogicalSize(r_, 0, 0);
  SDL_RenderSetScale(r_, 1, 1);
  SDL_RenderSetViewport(r_, nullptr);
  SDL_Texture* t = Sdl(&texture);
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, 255);
  const SDL_FRect dst{to.x, to.y, to.w, to.h};
  SDL_RenderCopyF(r_, t, nullptr, &dst);
  SDL_RenderSetLogicalSize(r_, static_cast<int>(design_.x), static_cast<int>(design_.y));
}

void SdlRenderBackend::FrameDrawn() { copies_->scaled.EndFrame(); }

void SdlRenderBackend::Present(const std::vector<PixelRect>& changed) {
  if (window_ && !changed.empty() && software_) {
    // Only the changed regions go to the screen.
    std::vector<SDL_Rect> rects;
    rects.reserve(changed.size());
    for (const PixelRect& c : changed) rects.push_back({c.x, c.y, c.w, c.h});
    SDL_RenderFlush(r_);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  } else {
    SDL_RenderPresent(r_);
  }
}

bool SdlRenderBackend::SavePng(const std::filesystem::path& file, std::string* error) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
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
  if (rc != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  std::string why;
  const ImageLibrary* images = Images(&why);
  if (!images || images->SavePNG(s.get(), file.string().c_str()) != 0) {
    if (error) *error = images ? SDL_GetError() : why;
    return false;
  }
  return true;
}

}  // namespace tessoro::platform
