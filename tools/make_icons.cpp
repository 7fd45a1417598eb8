// Draws the desktop icon from the game's own sprites (four tiles on the
// board over the background art) and writes it at each size asked for:
//
//   make_icons SPRITES_DIR OUT_DIR NAME SIZE...
//
// writes OUT_DIR/SIZExSIZE/apps/NAME.png. The picture is put together once
// at 512 px and each size is reduced from it by area averaging, so the small
// sizes stay smooth rather than picking every n-th pixel.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaster = 512;

// Premultiplied RGBA, 0 … 1.
struct Picture {
  int w = 0, h = 0;
  std::vector<float> px;
  Picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 0.f) {}
  float* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
  const float* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

struct Failure {
  std::string what;
};

Picture Load(const fs::path& file) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) throw Failure{"cannot read " + file.string() + ": " + IMG_GetError()};
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!s) throw Failure{"cannot convert " + file.string() + ": " + SDL_GetError()};
  Picture p(s->w, s->h);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      const float a = row[x * 4 + 3] / 255.f;
      float* d = p.at(x, y);
      for (int c = 0; c < 3; ++c) d[c] = row[x * 4 + c] / 255.f * a;
      d[3] = a;
    }
  }
  SDL_FreeSurface(s);
  return p;
}

// The source pixels (and their weights) that make up each of `out` pixels
// covering `length` source pixels from `from`: the area each covers when
// shrinking, a linear blend of the two nearest when growing.
struct Tap {
  int index;
  float weight;
};
std::vector<std::vector<Tap>> Taps(double from, double length, int out, int limit) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(out));
  const double scale = length / out;
  for (int i = 0; i < out; ++i) {
    auto& t = taps[static_cast<size_t>(i)];
    if (scale > 1) {
      const double lo = from + i * scale, hi = lo + scale;
      for (int s = static_cast<int>(std::floor(lo)); s < hi; ++s) {
        const double w = std::min<double>(s + 1, hi) - std::max<double>(s, lo);
        if (w > 0) t.push_back({std::clamp(s, 0, limit - 1), static_cast<float>(w / scale)});
      }
    } else {
      const double c = from + (i + 0.5) * scale - 0.5;
      const int s = static_cast<int>(std::floor(c));
      const float f = static_cast<float>(c - s);
      t.push_back({std::clamp(s, 0, limit - 1), 1 - f});
      t.push_back({std::clamp(s + 1, 0, limit - 1), f});
    }
  }
  return taps;
}

// The part of `src` at (sx, sy, sw, sh) scaled to w × h.
Picture Resize(const Picture& src, double sx, double sy, double sw, double sh, int w, int h) {
  const auto across = Taps(sx, sw, w, src.w);
  const auto down = Taps(sy, sh, h, src.h);
  Picture rows(w, src.h);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < w; ++x)
      for (const Tap& t : across[static_cast<size_t>(x)])
        for (int c = 0; c < 4; ++c) rows.at(x, y)[c] += src.at(t.index, y)[c] * t.weight;
  Picture out(w, h);
  for (int y = 0; y < h; ++y)
    for (const Tap& t : down[static_cast<size_t>(y)])
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) out.at(x, y)[c] += rows.at(x, t.index)[c] * t.weight;
  return out;
}

Picture Resize(const Picture& src, int w, int h) { return Resize(src, 0, 0, src.w, src.h, w, h); }

void DrawOver(Picture& dst, const Picture& src, int left, int top) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      const int dx = left + x, dy = top + y;
      if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
      const float* s = src.at(x, y);
      float* d = dst.at(dx, dy);
      for (int c = 0; c < 4; ++c) d[c] = s[c] + d[c] * (1 - s[3]);
    }
}

Picture Compose(const fs::path& sprites) {
  const Picture bg = Load(sprites / "bg.png");
  const Picture board = Resize(Load(sprites / "board_bg.png"), kMaster, kMaster);
  // The board is see-through over the background: the background's middle
  // square shows through it, and only where the board is drawn, so the
  // icon keeps the board's rounded corners and is solid inside them.
  const double side = std::min(bg.w, bg.h);
  Picture icon = Resize(bg, (bg.w - side) / 2, (bg.h - side) / 2, side, side, kMaster, kMaster);
  const float inside = std::max(board.at(kMaster / 2, kMaster / 2)[3], 1e-3f);
  for (int y = 0; y < kMaster; ++y)
    for (int x = 0; x < kMaster; ++x) {
      const float keep = std::min(1.f, board.at(x, y)[3] / inside);
      for (int c = 0; c < 4; ++c) icon.at(x, y)[c] *= keep;
    }
  DrawOver(icon, board, 0, 0);
  // Two rows of two tiles, the crowned 7 first.
  constexpr int kTile = 208, kGap = 24, kEdge = (kMaster - 2 * kTile - kGap) / 2;
  const char* tiles[] = {"cell_7.png", "cell_2.png", "cell_4.png", "cell_5.png"};
  for (int i = 0; i < 4; ++i)
    DrawOver(icon, Resize(Load(sprites / tiles[i]), kTile, kTile), kEdge + (i % 2) * (kTile + kGap),
             kEdge + (i / 2) * (kTile + kGap));
  return icon;
}

void Save(const Picture& p, const fs::path& file) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.w, p.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) throw Failure{std::string("cannot make a surface: ") + SDL_GetError()};
  for (int y = 0; y < p.h; ++y) {
    auto* row = static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < p.w; ++x) {
      const float* v = p.at(x, y);
      const float a = std::clamp(v[3], 0.f, 1.f);
      for (int c = 0; c < 3; ++c)
        row[x * 4 + c] = a > 0 ? static_cast<Uint8>(std::lround(std::clamp(v[c] / a, 0.f, 1.f) * 255)) : 0;
      row[x * 4 + 3] = static_cast<Uint8>(std::lround(a * 255));
    }
  }
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  const int rc = IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) throw Failure{"cannot write " + file.string() + ": " + IMG_GetError()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: make_icons SPRITES_DIR OUT_DIR NAME SIZE...\n", stderr);
    return 2;
  }
  std::vector<int> sizes;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    int n = 0;
    const auto r = std::from_chars(a.data(), a.data() + a.size(), n);
    if (r.ec != std::errc{} || r.ptr != a.data() + a.size() || n < 1 || n > kMaster) {
      std::fprintf(stderr, "make_icons: a size is a whole number from 1 to %d, not \"%s\"\n", kMaster, argv[i]);
      return 2;
    }
    sizes.push_back(n);
  }
  try {
    const Picture icon = Compose(argv[1]);
    for (const int n : sizes) {
      const std::string folder = std::to_string(n) + "x" + std::to_string(n);
      Save(Resize(icon, n, n), fs::path(argv[2]) / folder / "apps" / (std::string(argv[3]) + ".png"));
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "make_icons: %s\n", f.what.c_str());
    return 1;
  }
  return 0;
}
