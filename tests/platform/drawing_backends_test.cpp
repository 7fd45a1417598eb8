// The null drawing backends stand in for the SDL ones in runs that never
// look at the picture: what the game can see of them (image sizes, frame
// statistics) must be what the SDL ones give.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/render/null_image_decoder.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/render/sdl_handles.h"
#include "platform/render/sdl_image_decoder.h"
#include "platform/render/sdl_render_backend.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace tessoro::platform {
namespace {

// A component owns what it draws with: a copy would free it twice.
static_assert(!std::is_copy_constructible_v<Text> && !std::is_copy_assignable_v<Text>);
static_assert(!std::is_copy_constructible_v<Image> && !std::is_copy_constructible_v<SpriteRenderer>);
static_assert(!std::is_copy_constructible_v<Texture>);

std::vector<std::byte> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> out(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) out[i] = static_cast<std::byte>(chars[i]);
  return out;
}

TEST(NullImageDecoder, GivesEverySpriteOfTheGameTheSizesTheRealDecoderGives) {
  const SdlImageDecoder real;
  const NullImageDecoder null;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TESSORO_ASSET_DIR) / "sprites")) {
    if (entry.path().extension() != ".png") continue;
    const std::vector<std::byte> file = Bytes(entry.path());
    // As the window shows them (halved and less), and as the files are.
    for (double factor : {0.5, 0.37, 1.0}) {
      SCOPED_TRACE(entry.path().filename().string() + " at " + std::to_string(factor));
      DecodedImage want, got;
      std::string error;
      ASSERT_TRUE(real.Decode(file, factor, &want, &error)) << error;
      ASSERT_TRUE(null.Decode(file, factor, &got, &error)) << error;
      EXPECT_EQ(got.fileWidth, want.fileWidth);
      EXPECT_EQ(got.fileHeight, want.fileHeight);
      EXPECT_EQ(got.pixels.width, want.pixels.width);
      EXPECT_EQ(got.pixels.height, want.pixels.height);
      EXPECT_EQ(got.pixels.data, nullptr) << "no pixel is kept";
    }
    ++seen;
  }
  EXPECT_GT(seen, 20);
}

TEST(NullImageDecoder, RefusesWhatIsNoPngNamingIt) {
  const NullImageDecoder null;
  const std::string png = "\x89PNG\r\n\x1a\n";
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "not a PNG file"},
      {"a JPEG", "\xff\xd8\xff\xe0 and more bytes than a header", "not a PNG file"},
      {"cut short after the signature", png + std::string("\0\0\0\x0dIH", 6), "not a PNG file"},
      {"no header chunk first", png + std::string("\0\0\0\x0dIDAT\0\0\0\x10\0\0\0\x10", 16), "header chunk"},
      {"of no width", png + std::string("\0\0\0\x0dIHDR\0\0\0\0\0\0\0\x10", 16), "no size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto* p = reinterpret_cast<const std::byte*>(c.bytes.data());
    DecodedImage out;
    std::string error;
    EXPECT_FALSE(null.Decode({p, c.bytes.size()}, 1, &out, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// What the frame statistics say of one frame.
struct Drawn {
  bool drew;
  std::size_t quads;
  double area;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

// A still panel, a row of cells and a box that moves, stops, and leaves.
std::vector<Drawn> Frames(Renderer& r, RenderBackend& backend) {
  Pixels white = Pixels::Allocate(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) white.Row(y)[x] = 0xffffffff;
  std::unique_ptr<Texture> cell = backend.CreateTexture(white, BlendMode::kNone, true, nullptr);
  EXPECT_NE(cell, nullptr);
  std::vector<Drawn> out;
  for (int frame = 0; frame < 30; ++frame) {
    r.Clear({0.1f, 0.1f, 0.2f, 1});
    r.DrawRect({}, {20, 20, 500, 300}, {0.3f, 0.3f, 0.3f, 1});
    for (int i = 0; i < 5; ++i) r.DrawTexture(cell.get(), {}, {40.f + 90 * i, 100, 80, 80}, {1, 1, 1, 1});
    if (frame < 25) r.DrawRect({}, {40.f + 4 * std::min(frame, 15), 600, 60, 60}, {1, 0.5f, 0, 0.8f});
    const bool drew = r.EndFrame();
    out.push_back({drew, r.lastDrawnQuads(), r.lastDrawnArea()});
    r.Present();
  }
  return out;
}

TEST(NullRenderBackend, FramesDrawTheQuadsAndAreasTheSoftwareRendererDraws) {
  Resources res(TESSORO_ASSET_DIR);
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888));
  SdlRendererPtr sdl(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  std::vector<Drawn> software, null;
  {
    auto backend = std::make_unique<SdlRenderBackend>(sdl.get(), Vec2{540, 960});
    RenderBackend& b = *backend;
    Renderer r(std::move(backend), res, {540, 960});
    software = Frames(r, b);
  }
  {
    auto backend = std::make_unique<NullRenderBackend>(540, 960);
    RenderBackend& b = *backend;
    Renderer r(std::move(backend), res, {540, 960});
    null = Frames(r, b);
  }
  ASSERT_EQ(null.size(), software.size());
  for (std::size_t i = 0; i < null.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(null[i].drew, software[i].drew);
    EXPECT_EQ(null[i].quads, software[i].quads);
    EXPECT_DOUBLE_EQ(null[i].area, software[i].area);
  }
  // The sequence is one that exercises the still layer and the changed
  // regions, not one that draws everything every frame.
  EXPECT_FALSE(software.back().drew) << "a frame like the one before draws nothing";
  EXPECT_LT(software[20].area, 540.0 * 960 / 4) << "a frame after the box stopped draws a part";
}

// A lost output (a new size, a reset device, a restored WebGL context)
// takes the still layer's target with it: the next frame draws what the
// layer held again, not a copy of a texture that lost its pixels.
TEST(Renderer, InvalidateDrawsTheStillLayerAgain) {
  Resources res(TESSORO_ASSET_DIR);
  Renderer r(std::make_unique<NullRenderBackend>(540, 960), res, {540, 960});
  // A panel and a cell that stay, a box that moves and then stops.
  auto frame = [&](int box) {
    r.Clear({0.1f, 0.1f, 0.2f, 1});
    r.DrawRect({}, {20, 20, 500, 300}, {0.3f, 0.3f, 0.3f, 1});
    r.DrawRect({}, {40, 100, 80, 80}, {1, 1, 1, 1});
    r.DrawRect({}, {40.f + 4 * box, 600, 60, 60}, {1, 0.5f, 0, 0.8f});
    const bool drew = r.EndFrame();
    r.Present();
    return drew;
  };
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(frame(i));
  ASSERT_EQ(r.lastDrawnQuads(), 1u) << "the panel and the cell are in the still layer";
  ASSERT_FALSE(frame(11));
  r.Invalidate();
  ASSERT_TRUE(frame(11));
  EXPECT_EQ(r.lastDrawnQuads(), 3u) << "the panel and the cell are drawn again, into a new layer, and the box";
  EXPECT_FALSE(frame(11)) << "once: the frame after is the same picture";
}

// A frame is drawn again for any change to a quad however small, and only
// then: each corner, the colour and the texture count.
TEST(Renderer, AnyChangeToAQuadDrawsTheFrame) {
  Resources res(TESSORO_ASSET_DIR);
  auto backend = std::make_unique<NullRenderBackend>(540, 960);
  Pixels white = Pixels::Allocate(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) white.Row(y)[x] = 0xffffffff;
  std::unique_ptr<Texture> one = backend->CreateTexture(white, BlendMode::kBlend, true, nullptr);
  std::unique_ptr<Texture> other = backend->CreateTexture(white, BlendMode::kBlend, true, nullptr);
  ASSERT_TRUE(one && other);
  Renderer r(std::move(backend), res, {540, 960});
  struct Quad {
    Texture* texture;
    Affine m;
    Color tint;
  };
  // Local y from -60 up to 0: a shear moves the two lower corners alone.
  auto frame = [&](const Quad& q) {
    r.Clear({0.1f, 0.1f, 0.2f, 1});
    r.DrawRect({}, {20, 20, 500, 300}, {0.3f, 0.3f, 0.3f, 1});
    r.DrawTexture(q.texture, q.m, {100, -60, 80, 60}, q.tint);
    const bool drew = r.EndFrame();
    r.Present();
    return drew;
  };
  const Quad base{one.get(), {1, 0, 0, 1, 0, 500}, {1, 0.5f, 0.5f, 1}};
  const std::pair<const char*, Quad> cases[] = {
      {"the lower corners a quarter pixel over", {one.get(), {1, 0, 0.25f / 60, 1, 0, 500}, base.tint}},
      {"the whole quad a quarter pixel up", {one.get(), {1, 0, 0, 1, 0, 500.25f}, base.tint}},
      {"one channel of the colour", {one.get(), base.m, {1, 0.5f, 0.51f, 1}}},
      {"another texture of the same size", {other.get(), base.m, base.tint}},
  };
  for (const auto& [what, changed] : cases) {
    SCOPED_TRACE(what);
    frame(base);
    ASSERT_FALSE(frame(base)) << "the same frame again draws nothing";
    EXPECT_TRUE(frame(changed)) << "the change drew nothing";
    EXPECT_FALSE(frame(changed));
  }
}

// The renderer fills the background of every changed region opaque; SDL's
// software renderer does that as a plain fill. Only the clip is filled, and
// a see-through fill or quad after it still blends.
TEST(SdlRenderBackend, OpaqueFillsStayInTheClipAndLeaveBlendingOn) {
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
  SdlRendererPtr sdl(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  SdlRenderBackend b(sdl.get(), {64, 64});
  auto at = [&](int x, int y) {
    SDL_RenderFlush(sdl.get());
    return static_cast<const std::uint32_t*>(surface->pixels)[y * 64 + x];
  };
  b.FillRect({0, 0, 64, 64}, {10, 20, 30, 255});
  const PixelRect clip{8, 8, 16, 16};
  b.SetClip(&clip);
  b.FillRect({0, 0, 64, 64}, {200, 100, 50, 255});
  b.SetClip(nullptr);
  EXPECT_EQ(at(8, 8), 0xffc86432u);
  EXPECT_EQ(at(23, 23), 0xffc86432u);
  EXPECT_EQ(at(24, 23), 0xff0a141eu) << "the fill reached past its clip";
  EXPECT_EQ(at(7, 8), 0xff0a141eu) << "the fill reached past its clip";

  // Half of white over the dark background, as a fill and as a quad.
  b.FillRect({32, 0, 8, 8}, {255, 255, 255, 128});
  const Vertex quad[4] = {{{40, 0}, {255, 255, 255, 128}, {0, 0}},
                          {{48, 0}, {255, 255, 255, 128}, {1, 0}},
                          {{48, 8}, {255, 255, 255, 128}, {1, 1}},
                          {{40, 8}, {255, 255, 255, 128}, {0, 1}}};
  b.DrawQuad(nullptr, quad, {});
  for (int x : {33, 44}) {
    SCOPED_TRACE(x == 33 ? "fill" : "quad");
    const std::uint32_t p = at(x, 4);
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, bl = p & 255;
    EXPECT_NEAR(r, (10 + 255) / 2, 2);
    EXPECT_NEAR(g, (20 + 255) / 2, 2);
    EXPECT_NEAR(bl, (30 + 255) / 2, 2);
  }
}

// A target copied onto the output (the still layer under a changed region)
// lands where SDL's own copy lands it and keeps to the clip, also where the
// backend copies it into the output's pixels itself, on an output with
// alpha and on one without (whose fourth byte means nothing); drawing after
// it keeps the clip and the output.
TEST(SdlRenderBackend, ATargetCopiedOntoTheOutputLandsAsSdlCopiesIt) {
  struct Case {
    const char* what;
    PixelRect from;
    Rect to;
    bool clipped;
  };
  const PixelRect clip{10, 12, 30, 20};
  const Case cases[] = {
      {"the clip's own rectangle", clip, {10.5f, 12.5f, 30.5f, 20.5f}, true},
      {"a copy larger than the clip", {4, 6, 50, 40}, {4.5f, 6.5f, 50.5f, 40.5f}, true},
      {"a copy moved from where it was", {0, 0, 20, 20}, {25.5f, 15.5f, 20.5f, 20.5f}, true},
      {"no clip, past the output's edge", {40, 40, 24, 24}, {50.5f, 50.5f, 24.5f, 24.5f}, false},
      {"a copy scaled", {0, 0, 16, 16}, {8.5f, 8.5f, 32.5f, 32.5f}, false},
  };
  for (const Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + ": " + c.what);
      // Drawn twice: SDL copying, and the backend given the output's pixels.
      std::vector<std::uint32_t> pictures[2];
      for (int direct = 0; direct < 2; ++direct) {
        SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, format));
        SdlRendererPtr sdl(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        SdlRenderBackend b(sdl.get(), {64, 64});
        if (direct) b.SetOutputSurface(surface.get());
        std::unique_ptr<Texture> layer = b.CreateTarget(64, 64);
        ASSERT_NE(layer, nullptr) << SDL_GetError();
        b.SetTarget(layer.get());
        for (int i = 0; i < 8; ++i)
          b.FillRect({8.f * i, 0, 8, 64}, {static_cast<std::uint8_t>(30 * i), static_cast<std::uint8_t>(200 - 20 * i), 90, 255});
        b.FillRect({0, 24, 64, 6}, {250, 250, 20, 255});
        b.SetTarget(nullptr);
        b.FillRect({0, 0, 64, 64}, {10, 20, 30, 255});
        if (c.clipped) b.SetClip(&clip);
        b.Copy(*layer, c.from, c.to);
        // See-through, over what was copied: the clip and the output hold.
        b.FillRect({0, 30, 64, 4}, {255, 255, 255, 128});
        b.SetClip(nullptr);
        SDL_RenderFlush(sdl.get());
        const auto* px = static_cast<const std::uint32_t*>(surface->pixels);
        pictures[direct].assign(px, px + 64 * 64);
        if (format == SDL_PIXELFORMAT_RGB888)
          for (std::uint32_t& p : pictures[direct]) p &= 0xffffff;
      }
      EXPECT_EQ(pictures[1], pictures[0]) << "the copy differs from SDL's";
      int copied = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) copied += (y < 30 || y >= 34) && (pictures[0][y * 64 + x] & 0xffffff) != 0x0a141eu;
      EXPECT_GT(copied, 100) << "nothing was copied: the case shows nothing";
    }
  }
}

}  // namespace
}  // namespace tessoro::platform
