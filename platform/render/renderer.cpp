#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/render/resources.h"

namespace tessoro::platform {

struct Renderer::Frames {
  struct Command {
    Texture* texture = nullptr;
    Vertex v[4];
    std::uint64_t hash = 0;
    Rect bounds{};  // design pixels, y down
    unsigned stable = 0;  // drawn frames in a row it has been the same
    bool inLayer = false;  // drawn from the still layer
  };
  Color clear{};
  Color shownClear{-1, -1, -1, -1};
  std::vector<Command> recording, shown;
  // Output rectangles that the next Present copies; empty: the whole output.
  std::vector<PixelRect> presentRects;
  // Where the design area starts in the output (inside a letterbox).
  int originX = 0, originY = 0;
  // What has not changed for a while and lies under nothing that has
  // (background, board, cells, panels), drawn into a texture of the
  // output's size: a changed region starts from a copy of it, and only the
  // rest is drawn again. `layerCommands` are the commands it holds, in
  // order; it is drawn again only where they change.
  std::unique_ptr<Texture> layer;
  int layerW = 0, layerH = 0;
  Color layerClear{-1, -1, -1, -1};
  std::vector<Command> layerCommands;
};

Renderer::Renderer(std::unique_ptr<RenderBackend> backend, Resources& res, Vec2 designSize)
    : backend_(std::move(backend)), res_(res), design_(designSize), frames_(std::make_unique<Frames>()) {}

Renderer::~Renderer() = default;

float Renderer::outputScale() const {
  const PixelRect out = backend_->OutputSize();
  const float sx = out.w / design_.x, sy = out.h / design_.y;
  return std::max(1.f, std::min(sx, sy));
}

void Renderer::Clear(Color c) {
  frames_->recording.clear();
  frames_->clear = c;
}

namespace {
Vertex Corner(const Affine& m, float x, float y, float u, float v, Rgba8 c, float h) {
  const Vec2 p = m.Apply({x, y});
  return Vertex{{p.x, h - p.y}, c, {u, v}};
}
Rgba8 ToRgba8(Color c) {
  auto b = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}
}  // namespace

void Renderer::DrawTexture(Texture* t, const Affine& m, Rect l, Color tint) {
  if (tint.a <= 0) return;
  const Rgba8 c = ToRgba8(tint);
  const float h = design_.y;
  // Local y grows upwards, image v grows downwards.
  Vertex v[4] = {Corner(m, l.x, l.yMax(), 0, 0, c, h), Corner(m, l.xMax(), l.yMax(), 1, 0, c, h),
                     Corner(m, l.xMax(), l.y, 1, 1, c, h), Corner(m, l.x, l.y, 0, 1, c, h)};
  Record(t, v);
}

void Renderer::DrawSprite(Sprite& s, const Affine& m, Rect l, Color tint, Rect uv) {
  if (tint.a <= 0) return;
  Texture* t = res_.TextureOf(s, *backend_);
  if (!t) return;
  const Rgba8 c = ToRgba8(tint);
  const float h = design_.y;
  Vertex v[4] = {Corner(m, l.x, l.yMax(), uv.x, uv.y, c, h), Corner(m, l.xMax(), l.yMax(), uv.xMax(), uv.y, c, h),
                     Corner(m, l.xMax(), l.y, uv.xMax(), uv.yMax(), c, h), Corner(m, l.x, l.y, uv.x, uv.yMax(), c, h)};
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

std::uint64_t Mix(std::uint64_t h, const void* data, std::size_t n) {
  // Eight bytes a step, each multiplied in and its high bits folded down:
  // enough to tell one recorded quad from another, at an eighth of the
  // steps of a hash taken byte by byte (every quad of every frame is).
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect Union(const Rect& a, const Rect& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The clear colour as the output takes it: opaque, each channel cut down.
Rgba8 Opaque8(Color c) {
  return {static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
          static_cast<std::uint8_t>(c.b * 255), 255};
}

// Where two lists of quads differ: the bounds of each quad one has and the
// other has not (with the pixel linear filtering reaches beyond it),
// clipped to `screen`. `reordered` when they hold the same quads in
// another order.
template <class Command>
std::vector<Rect> Differences(const std::vector<Command>& before, const std::vector<Command>& after,
                                   const Rect& screen, bool* reordered) {
  std::vector<std::uint64_t> was, now;
  for (auto& c : before) was.push_back(c.hash);
  for (auto& c : after) now.push_back(c.hash);
  std::sort(was.begin(), was.end());
  std::sort(now.begin(), now.end());
  std::vector<std::uint64_t> gone, added;
  std::set_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(gone));
  std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(added));
  *reordered = gone.empty() && added.empty();
  std::vector<Rect> regions;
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

float Area(const std::vector<Rect>& rects) {
  float area = 0;
  for (auto& r : rects) area += r.w * r.h;
  return area;
}

// Changed regions, merged until none overlap; a few at most.
std::vector<Rect> Merge(std::vector<Rect> rects) {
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
    Rect all = rects.front();
    for (auto& r : rects) all = Union(all, r);
    rects = {all};
  }
  return rects;
}

}  // namespace

void Renderer::Record(Texture* t, const Vertex* v) {
  Frames::Command c;
  c.texture = t;
  std::copy(v, v + 4, c.v);
  // A texture made again can land at the address of one that was freed; the
  // serial tells them apart.
  const std::uint64_t serial = t ? t->serial() : 0;
  // The corners' fields lie back to back, with no padding to hash.
  static_assert(sizeof(Vertex) == sizeof(Vec2) * 2 + sizeof(Rgba8));
  c.hash = Mix(Mix(14695981039346656037ull, &serial, sizeof serial), v, 4 * sizeof(Vertex));
  float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  for (int i = 0; i < 4; ++i) {
    const Vertex& x = v[i];
    x0 = std::min(x0, x.position.x);
    x1 = std::max(x1, x.position.x);
    y0 = std::min(y0, x.position.y);
    y1 = std::max(y1, x.position.y);
  }
  c.bounds = {x0, y0, x1 - x0, y1 - y0};
  frames_->recording.push_back(c);
}

void Renderer::Draw(const void* command, float scale, bool onTarget) {
  const auto& c = *static_cast<const Frames::Command*>(command);
  ++drawnQuads_;
  // On a target of its own (the still layer) the backend does not scale:
  // positions are given in output pixels.
  QuadPlacement p;
  p.scale = scale;
  p.unit = onTarget ? 1.f : scale;
  p.onTarget = onTarget;
  if (!onTarget) {
    p.originX = frames_->originX;
    p.originY = frames_->originY;
  }
  backend_->DrawQuad(c.texture, c.v, p);
}

PixelRect Renderer::ToOutput(const Rect& r) const {
  const PixelRect out = backend_->OutputSize();
  const int w = out.w, h = out.h;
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
  const Rect screen{0, 0, design_.x, design_.y};
  bool whole = full || lost_ || !backend_->KeepsPixels() || !SameColor(f.clear, f.shownClear);
  std::vector<Rect> damage;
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
  if (backend_->KeepsPixels()) {
    const PixelRect out = backend_->OutputSize();
    scale = std::min(out.w / design_.x, out.h / design_.y);
    f.originX = (out.w - static_cast<int>(std::floor(design_.x * scale))) / 2;
    f.originY = (out.h - static_cast<int>(std::floor(design_.y * scale))) / 2;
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
  auto fill = [this](Color c, const Rect& r) { backend_->FillRect(r, Opaque8(c)); };
  f.presentRects.clear();
  drawnArea_ = 0;
  if (whole) {
    backend_->SetClip(nullptr);
    FillLetterbox();
    fill(f.clear, screen);
    if (layered) CopyLayer(screen, scale);
    for (auto& c : f.recording)
      if (!c.inLayer) Draw(&c, scale);
    const PixelRect out = backend_->OutputSize();
    drawnArea_ = static_cast<double>(out.w) * out.h;
  } else {
    for (auto& d : damage) {
      const PixelRect clip{static_cast<int>(std::floor(d.x)), static_cast<int>(std::floor(d.y)),
                          static_cast<int>(std::ceil(d.x + d.w) - std::floor(d.x)),
                          static_cast<int>(std::ceil(d.y + d.h) - std::floor(d.y))};
      const Rect area{static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
                           static_cast<float>(clip.h)};
      backend_->SetClip(&clip);
      if (layered) CopyLayer(area, scale);
      else fill(f.clear, area);
      for (auto& c : f.recording)
        if (!c.inLayer && Overlap(c.bounds, area)) Draw(&c, scale);
      const PixelRect out = ToOutput(area);
      f.presentRects.push_back(out);
      drawnArea_ += static_cast<double>(out.w) * out.h;
    }
    backend_->SetClip(nullptr);
  }
  backend_->FrameDrawn();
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
  std::vector<Rect> above;
  std::vector<Frames::Command> held;
  for (auto& c : f.recording) {
    const Rect reach{c.bounds.x - 2, c.bounds.y - 2, c.bounds.w + 4, c.bounds.h + 4};
    c.inLayer = c.stable >= kStill &&
                std::none_of(above.begin(), above.end(), [&](const Rect& a) { return Overlap(a, reach); });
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
    f.layer.reset();
    f.layer = backend_->CreateTarget(w, h);
    f.layerW = w;
    f.layerH = h;
    if (!f.layer) {
      for (auto& c : f.recording) c.inLayer = false;
      f.layerCommands.clear();
      return false;
    }
    whole = true;
  }
  const Rect screen{0, 0, design_.x, design_.y};
  std::vector<Rect> regions;
  if (!whole) {
    const bool same = std::equal(held.begin(), held.end(), f.layerCommands.begin(), f.layerCommands.end(),
                                 [](auto& a, auto& b) { return a.hash == b.hash; });
    if (same) return true;
    bool reordered = false;
    regions = Merge(Differences(f.layerCommands, held, screen, &reordered));
    if (reordered || Area(regions) > 0.6f * screen.w * screen.h) whole = true;
  }
  if (whole) regions = {screen};
  backend_->SetTarget(f.layer.get());
  for (const Rect& d : regions) {
    // Output pixels: the layer is a target of its own, unscaled.
    const int x0 = static_cast<int>(std::floor(d.x * scale)), y0 = static_cast<int>(std::floor(d.y * scale));
    const PixelRect clip{x0, y0, static_cast<int>(std::ceil((d.x + d.w) * scale)) - x0,
                        static_cast<int>(std::ceil((d.y + d.h) * scale)) - y0};
    backend_->SetClip(&clip);
    backend_->FillRect({static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
                        static_cast<float>(clip.h)},
                       Opaque8(f.clear));
    for (auto& c : held)
      if (Overlap(c.bounds, d)) Draw(&c, scale, true);
  }
  backend_->SetClip(nullptr);
  backend_->SetTarget(nullptr);
  f.layerCommands = std::move(held);
  f.layerClear = f.clear;
  return true;
}

void Renderer::FillLetterbox() {
  backend_->Clear({0, 0, 0, 255});
  const PixelRect out = backend_->OutputSize();
  const int w = out.w, h = out.h;
  // A window of the design's shape has no bars to fill, and the art is not
  // decoded for them: the first frame would wait on it.
  if (letterbox_.empty() || std::abs(w * design_.y - h * design_.x) < design_.x) return;
  Sprite* s = res_.GetSprite(letterbox_);
  Texture* t = s ? res_.TextureOf(*s, *backend_) : nullptr;
  if (!t || s->width <= 0 || s->height <= 0) return;
  // The art covers the whole output at its own aspect, once per whole
  // redraw (a resize, an exposure); the design area is drawn over it.
  const float k = std::max(static_cast<float>(w) / s->width, static_cast<float>(h) / s->height);
  const Rect to{(w - s->width * k) / 2, (h - s->height * k) / 2, s->width * k, s->height * k};
  backend_->CopyToOutput(*t, to);
}

void Renderer::CopyLayer(const Rect& area, float scale) {
  const int x = static_cast<int>(std::round(area.x * scale)), y = static_cast<int>(std::round(area.y * scale));
  const int w = static_cast<int>(std::round((area.x + area.w) * scale)) - x;
  const int h = static_cast<int>(std::round((area.y + area.h) * scale)) - y;
  const PixelRect from{x, y, w, h};
  const Rect to{(x + 0.5f) / scale, (y + 0.5f) / scale, (w + 0.5f) / scale, (h + 0.5f) / scale};
  backend_->Copy(*frames_->layer, from, to);
}

void Renderer::Invalidate() {
  lost_ = true;
  frames_->layer.reset();
  frames_->layerCommands.clear();
}

void Renderer::Present() {
  Frames& f = *frames_;
  backend_->Present(f.presentRects);
  f.presentRects.clear();
}

bool Renderer::SavePng(const std::filesystem::path& file, std::string* error) { return backend_->SavePng(file, error); }

}  // namespace tessoro::platform
