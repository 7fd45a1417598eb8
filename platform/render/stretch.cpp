#include "platform/render/stretch.h"

#include <cstddef>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessoro::platform {

namespace {

constexpr int kBits = 7;  // weight precision
constexpr int kOne = 1 << kBits;

// x · m / 255 cut down, for x · m < 65536.
inline std::uint32_t Div255(std::uint32_t q) { return (q + 1 + (q >> 8)) >> 8; }

}  // namespace

// Centres are mapped in 16.16 fixed point as SDL does it, the first centre
// rounded as pixman rounds it; past either end the edge pixel is taken whole.
void LinearStretch::Axis::Map(int in, int out) {
  index.resize(static_cast<std::size_t>(out));
  frac.resize(static_cast<std::size_t>(out));
  const std::int64_t step = (static_cast<std::int64_t>(in) << 16) / out;
  std::int64_t at = ((step + 1) >> 1) - (1 << 15);
  for (int i = 0; i < out; ++i, at += step) {
    const int k = static_cast<int>(at >> 16);
    if (at < 0) {
      index[i] = 0, frac[i] = 0;
    } else if (k > in - 2) {
      index[i] = in - 1, frac[i] = 0;
    } else {
      index[i] = k, frac[i] = static_cast<int>((at >> (16 - kBits)) & (kOne - 1));
    }
  }
}

void LinearStretch::operator()(const std::uint32_t* src, int srcPitch, int sw, int sh, std::uint32_t* dst,
                               int dstPitch, int dw, int dh, StretchTint tint) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  across_.Map(sw, dw);
  down_.Map(sh, dh);
  // One pixel more than the row, the last one again: an edge column reads
  // its neighbour at weight 0.
  row_.resize(static_cast<std::size_t>(sw + 1) * 4);
  const bool tinted = (tint.r & tint.g & tint.b & tint.a) != 255;
  const std::uint16_t mod[4] = {tint.b, tint.g, tint.r, tint.a};  // ARGB words' bytes, lowest first
  auto rowOf = [&](const void* base, int y, int pitch) {
    return reinterpret_cast<const std::uint8_t*>(static_cast<const char*>(base) + static_cast<std::ptrdiff_t>(y) * pitch);
  };
#ifdef __SSE2__
  weights_.resize(static_cast<std::size_t>(dw) * 8);
  for (int x = 0; x < dw; ++x)
    for (int c = 0; c < 4; ++c) {
      weights_[8 * x + 2 * c] = static_cast<std::int16_t>(kOne - across_.frac[x]);
      weights_[8 * x + 2 * c + 1] = static_cast<std::int16_t>(across_.frac[x]);
    }
  const __m128i zero = _mm_setzero_si128();
  const __m128i modv = _mm_set_epi16(static_cast<short>(mod[3]), static_cast<short>(mod[2]), static_cast<short>(mod[1]),
                                     static_cast<short>(mod[0]), static_cast<short>(mod[3]), static_cast<short>(mod[2]),
                                     static_cast<short>(mod[1]), static_cast<short>(mod[0]));
  const __m128i one16 = _mm_set1_epi16(1);
#endif
  // Plain pointers: the stores below could alias the vectors' ints.
  const int* const index = across_.index.data();
  const int* const frac = across_.frac.data();
  std::uint16_t* const v = row_.data();
#ifdef __SSE2__
  const std::int16_t* const weights = weights_.data();
#endif
  for (int y = 0; y < dh; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(dst) + static_cast<std::ptrdiff_t>(y) * dstPitch);
    if (y > 0 && down_.index[y] == down_.index[y - 1] && down_.frac[y] == down_.frac[y - 1]) {
      // The same rows at the same weight (past an edge, or a source one
      // pixel high): the row above again.
      std::memcpy(out, reinterpret_cast<char*>(out) - dstPitch, static_cast<std::size_t>(dw) * 4);
      continue;
    }
    const int fh = down_.frac[y];
    const std::uint8_t* r0 = rowOf(src, down_.index[y], srcPitch);
    const std::uint8_t* r1 = fh ? rowOf(src, down_.index[y] + 1, srcPitch) : r0;
    int x = 0;
#ifdef __SSE2__
    // Vertical first, four source pixels at a time: each channel
    // a · (128 − f) + b · f, at most 32640.
    const __m128i wa = _mm_set1_epi16(static_cast<short>(kOne - fh)), wb = _mm_set1_epi16(static_cast<short>(fh));
    for (; x + 4 <= sw; x += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 4 * x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 4 * x));
      const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa),
                                       _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
      const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 4 * x), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 4 * x + 8), hi);
    }
#endif
    for (; x < sw; ++x)
      for (int c = 0; c < 4; ++c)
        v[4 * x + c] = static_cast<std::uint16_t>(r0[4 * x + c] * (kOne - fh) + r1[4 * x + c] * fh);
    for (int c = 0; c < 4; ++c) v[4 * sw + c] = v[4 * (sw - 1) + c];
    x = 0;
#ifdef __SSE2__
    // Then across, two output pixels at a time: each channel of the two
    // neighbours interleaved and multiplied by their weights in one step.
    auto pixel = [&](int i) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4 * index[i]));
      const __m128i pairs = _mm_unpacklo_epi16(p, _mm_srli_si128(p, 8));
      return _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * i))), 2 * kBits);
    };
    for (; x + 2 <= dw; x += 2) {
      __m128i two = _mm_packs_epi32(pixel(x), pixel(x + 1));
      if (tinted) {
        const __m128i q = _mm_mullo_epi16(two, modv);
        two = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(q, one16), _mm_srli_epi16(q, 8)), 8);
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(two, two));
    }
#endif
    for (; x < dw; ++x) {
      const int i = index[x], f = frac[x];
      std::uint32_t px = 0;
      for (int c = 0; c < 4; ++c) {
        std::uint32_t ch = (static_cast<std::uint32_t>(v[4 * i + c]) * (kOne - f) + v[4 * i + 4 + c] * f) >> (2 * kBits);
        if (tinted) ch = Div255(ch * mod[c]);
        px |= ch << (8 * c);
      }
      out[x] = px;
    }
  }
}

}  // namespace tessoro::platform
