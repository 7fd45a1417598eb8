// Copies scaled for the software renderer are resampled by our own
// LinearStretch: it must give SDL's linear stretch's very pixels, tinted as
// SDL modulates, at every kind of size change the game's tweens go through.
#include "platform/render/stretch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace tessoro::platform {
namespace {

struct Image {
  int w, h;
  std::vector<std::uint32_t> px;
};

// Random pixels, many of them wholly clear or wholly opaque as a sprite's
// are, so the edges between them are resampled too.
Image Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  Image im{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
  for (auto& p : im.px) {
    const std::uint32_t rgb = rng() & 0xffffff, pick = rng() % 4;
    const std::uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : rng() & 255;
    p = a << 24 | rgb;
  }
  return im;
}

// SDL's own: the same pixels stretched by SDL_SoftStretchLinear, then each
// channel times the tint over 255.
Image ThroughSdl(const Image& in, int w, int h, StretchTint tint) {
  Image out{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
  SDL_Surface* a = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(in.px.data()), in.w, in.h, 32,
                                                      in.w * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* b = SDL_CreateRGBSurfaceWithFormatFrom(out.px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  EXPECT_EQ(SDL_SoftStretchLinear(a, nullptr, b, nullptr), 0) << SDL_GetError();
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
  const std::uint32_t m[4] = {tint.b, tint.g, tint.r, tint.a};
  for (auto& p : out.px) {
    std::uint32_t q = 0;
    for (int c = 0; c < 4; ++c) q |= ((p >> (8 * c) & 255) * m[c] / 255) << (8 * c);
    p = q;
  }
  return out;
}

Image Ours(LinearStretch& stretch, const Image& in, int w, int h, StretchTint tint, int pad = 0) {
  // Rows wider than the picture, as a texture's part is, with the spare
  // pixels marked: they must be left alone.
  const int pitch = w + pad;
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(pitch) * h, 0xdeadbeef);
  stretch(in.px.data(), in.w * 4, in.w, in.h, rows.data(), pitch * 4, w, h, tint);
  Image out{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = w; x < pitch; ++x) EXPECT_EQ(rows[static_cast<std::size_t>(y) * pitch + x], 0xdeadbeefu);
    out.px.insert(out.px.end(), rows.begin() + y * pitch, rows.begin() + y * pitch + w);
  }
  return out;
}

int Differing(const Image& a, const Image& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
  return n;
}

TEST(LinearStretch, GivesSdlsPixelsGrowingShrinkingAlongOneAxisOrBothAndTinted) {
  struct Case {
    int sw, sh, dw, dh;
  };
  // A connector's bar shrinking, a burst growing past its image, a line one
  // pixel high stretched into a band, one axis alone, odd widths, a single
  // pixel, a large reduction.
  const Case cases[] = {{60, 470, 48, 373}, {180, 180, 191, 191}, {180, 180, 154, 153}, {60, 1, 190, 29},
                        {20, 1, 20, 29},    {28, 144, 28, 22},    {64, 25, 174, 25},   {1, 1, 5, 3},
                        {1, 40, 7, 13},     {90, 90, 75, 76},     {3, 2, 2, 3},        {580, 580, 49, 48}};
  const StretchTint tints[] = {{}, {255, 178, 102, 230}, {255, 255, 255, 77}, {0, 0, 0, 0}};
  LinearStretch stretch;  // one for all, as the renderer keeps one
  unsigned seed = 1;
  for (const Case& c : cases)
    for (const StretchTint& t : tints) {
      SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << ", tint "
                                        << int(t.r) << "," << int(t.g) << "," << int(t.b) << "," << int(t.a));
      const Image in = Noise(c.sw, c.sh, seed++);
      EXPECT_EQ(Differing(Ours(stretch, in, c.dw, c.dh, t, static_cast<int>(seed % 3)), ThroughSdl(in, c.dw, c.dh, t)), 0);
    }
}

// The rows and weights kept from one copy to the next: a small copy after a
// large one, and a large one after it, are each their own.
TEST(LinearStretch, ACopyAfterALargerOrSmallerOneIsItsOwn) {
  LinearStretch stretch;
  const Image big = Noise(300, 200, 7), small = Noise(9, 5, 8);
  EXPECT_EQ(Differing(Ours(stretch, big, 333, 250, {}), ThroughSdl(big, 333, 250, {})), 0);
  EXPECT_EQ(Differing(Ours(stretch, small, 13, 4, {}), ThroughSdl(small, 13, 4, {})), 0);
  EXPECT_EQ(Differing(Ours(stretch, big, 120, 80, {}), ThroughSdl(big, 120, 80, {})), 0);
}

}  // namespace
}  // namespace tessoro::platform
