#include "platform/web/canvas2d_render_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/web/web_input.h"

namespace tessoro::platform {

namespace {

// clang-format off
// The page's 2D canvases: 0 is the page's own, the others textures and
// targets. A tinted copy of a texture is made once per colour and kept
// (a few colours at most: a colour that moves replaces them).
//
// A GPU reset or memory pressure can take any of them: the page's canvas
// says so with contextlost and comes back blank with contextrestored; the
// others are never waited for. Each entry belongs to a generation, and a
// restore starts the next one: nothing of an older one is drawn, drawn
// into or freed again, and a canvas found lost when drawn from is skipped
// and has every texture made again.
EM_JS(int, t2d_open, (const char* selector, int fn, void* self), {
  const c = document.querySelector(UTF8ToString(selector));
  const g = c && c.getContext("2d", { alpha: false });
  if (!g) return 0;
  g.save();
  const call = (typeof getWasmTableEntry !== "undefined") ? getWasmTableEntry(fn) : wasmTable.get(fn);
  const T = Module.t2d = { list: [{ c: c, g: g, tints: {}, tinted: 0 }], free: [], target: 0, gen: 0,
                           lost: false, stale: false };
  T.dead = (g) => g.isContextLost !== undefined && g.isContextLost();
  // Only while the page's canvas is there: otherwise its restore does it.
  T.restore = () => { if (!T.lost && T.self) { T.stale = false; call(T.self); } };
  T.self = self;
  // Once per loss, after the losses that come with it have been told.
  T.spoilt = () => {
    if (T.stale) return;
    T.stale = true;
    setTimeout(T.restore, 0);
  };
  c.addEventListener("contextlost", () => { T.lost = true; });
  c.addEventListener("contextrestored", () => { T.lost = false; T.restore(); });
  return 1;
});

EM_JS(int, t2d_lost, (void), { return Module.t2d.lost ? 1 : 0; });

// Every texture and target dropped, the page's canvas as a new one.
EM_JS(int, t2d_reset, (void), {
  const T = Module.t2d;
  const page = T.list[0];
  page.g.restore();
  page.g.save();
  T.list = [{ c: page.c, g: page.g, tints: {}, tinted: 0 }];
  T.free = [];
  T.target = 0;
  T.gen += 1;
  return T.gen;
});

EM_JS(void, t2d_close, (void), { if (Module.t2d) Module.t2d.self = 0; });

EM_JS(int, t2d_make, (int w, int h, const void* rgba), {
  const T = Module.t2d;
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  const g = c.getContext("2d");
  if (rgba) {
    const image = g.createImageData(w, h);
    image.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
    g.putImageData(image, 0, 0);
  } else {
    g.fillStyle = "#000";
    g.fillRect(0, 0, w, h);
  }
  g.save();
  const id = T.free.length ? T.free.pop() : T.list.length;
  T.list[id] = { c: c, g: g, tints: {}, tinted: 0 };
  return id;
});

EM_JS(void, t2d_update, (int id, int gen, int w, int h, const void* rgba), {
  if (gen !== Module.t2d.gen) return;
  const t = Module.t2d.list[id];
  const image = t.g.createImageData(w, h);
  image.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
  t.g.putImageData(image, 0, 0);
  t.tints = {};
  t.tinted = 0;
});

EM_JS(void, t2d_free, (int id, int gen), {
  const T = Module.t2d;
  if (!T || gen !== T.gen || !T.list[id]) return;
  T.list[id] = null;
  T.free.push(id);
});

// A target of an older generation takes nothing.
EM_JS(void, t2d_target, (int id, int gen), {
  const T = Module.t2d;
  T.target = gen === T.gen ? id : -1;
});

EM_JS(void, t2d_clip, (int on, int x, int y, int w, int h), {
  const t = Module.t2d.list[Module.t2d.target];
  if (!t) return;
  t.g.restore();
  t.g.save();
  if (on) { t.g.beginPath(); t.g.rect(x, y, w, h); t.g.clip(); }
});

EM_JS(void, t2d_fill_all, (int r, int gr, int b), {
  const t = Module.t2d.list[Module.t2d.target];
  if (!t) return;
  t.g.restore();
  t.g.save();
  t.g.fillStyle = "rgb(" + r + "," + gr + "," + b + ")";
  t.g.fillRect(0, 0, t.c.width, t.c.height);
});

EM_JS(void, t2d_fill, (float a, float b, float c, float d, float e, float f, int r, int gr, int bl, float alpha), {
  const t = Module.t2d.list[Module.t2d.target];
  if (!t) return;
  const g = t.g;
  g.setTransform(a, b, c, d, e, f);
  g.globalAlpha = alpha;
  g.fillStyle = "rgb(" + r + "," + gr + "," + bl + ")";
  g.fillRect(0, 0, 1, 1);
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.globalAlpha = 1;
});

EM_JS(void, t2d_draw, (int id, int gen, float a, float b, float c, float d, float e, float f, float sx, float sy,
                       float sw, float sh, int rgb, float alpha, int smooth), {
  const T = Module.t2d;
  const src = gen === T.gen ? T.list[id] : null;
  const to = T.list[T.target];
  if (!src || !to) return;
  // Its pixels went with its context: blank until every texture is made again.
  if (T.dead(src.g)) {
    T.spoilt();
    return;
  }
  let from = src.c;
  if (rgb !== 0xffffff) {
    let tinted = src.tints[rgb];
    if (tinted && T.dead(tinted.g)) {
      src.tints[rgb] = null;
      src.tinted -= 1;
      tinted = null;
    }
    if (!tinted) {
      if (src.tinted >= 8) {
        src.tints = {};
        src.tinted = 0;
      }
      const copy = document.createElement("canvas");
      copy.width = src.c.width;
      copy.height = src.c.height;
      const g = copy.getContext("2d");
      g.drawImage(src.c, 0, 0);
      g.globalCompositeOperation = "multiply";
      g.fillStyle = "#" + (0x1000000 + rgb).toString(16).slice(1);
      g.fillRect(0, 0, copy.width, copy.height);
      g.globalCompositeOperation = "destination-in";
      g.drawImage(src.c, 0, 0);
      tinted = src.tints[rgb] = { c: copy, g: g };
      src.tinted += 1;
    }
    from = tinted.c;
  }
  const g = to.g;
  g.imageSmoothingEnabled = smooth !== 0;
  g.setTransform(a, b, c, d, e, f);
  g.globalAlpha = alpha;
  g.drawImage(from, sx, sy, sw, sh, 0, 0, sw, sh);
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.globalAlpha = 1;
});

EM_JS(void, t2d_read, (void* to, int w, int h), {
  const t = Module.t2d.list[0];
  HEAPU8.set(t.g.getImageData(0, 0, w, h).data, to);
});
// clang-format on

class CanvasTexture final : public Texture {
 public:
  CanvasTexture(int id, int gen, int w, int h, std::uint64_t serial, bool target)
      : Texture(w, h, serial), id(id), gen(gen), target(target) {}
  ~CanvasTexture() override { t2d_free(id, gen); }
  int id;
  int gen;  // the canvases' generation it was made in
  bool target;
};

CanvasTexture& Canvas(Texture& t) { return static_cast<CanvasTexture&>(t); }

// The backends' ARGB words as the canvas's RGBA bytes.
std::vector<unsigned char> Rgba(const Pixels& p) {
  std::vector<unsigned char> out(static_cast<std::size_t>(p.width) * p.height * 4);
  unsigned char* o = out.data();
  for (int y = 0; y < p.height; ++y) {
    const std::uint32_t* row = p.Row(y);
    for (int x = 0; x < p.width; ++x, o += 4) {
      const std::uint32_t w = row[x];
      o[0] = (w >> 16) & 255;
      o[1] = (w >> 8) & 255;
      o[2] = w & 255;
      o[3] = w >> 24;
    }
  }
  return out;
}

}  // namespace

Canvas2dRenderBackend::Canvas2dRenderBackend(const std::string& canvas, Vec2 designSize)
    : canvas_(canvas), design_(designSize) {
  ok_ = t2d_open(canvas_.c_str(), FunctionIndex(Restored), this) != 0;
  FitToPage();
}

Canvas2dRenderBackend::~Canvas2dRenderBackend() {
  if (ok_) t2d_close();
}

bool Canvas2dRenderBackend::lost() const { return ok_ && t2d_lost() != 0; }

void Canvas2dRenderBackend::Restored(void* self) {
  auto& b = *static_cast<Canvas2dRenderBackend*>(self);
  b.gen_ = t2d_reset();
  log::Info("drawing: the page's canvases lost their pixels (a GPU reset?); every texture is made again");
  b.target_ = nullptr;
  b.clipped_ = false;
  b.ApplyClip();
  // Before anything draws again, a console's command included.
  if (b.onRestored_) b.onRestored_();
}

bool Canvas2dRenderBackend::FitToPage() {
  int w = 1, h = 1;
  BackingSize(canvas_, design_, &w, &h);
  if (w == width_ && h == height_) return false;
  width_ = w;
  height_ = h;
  emscripten_set_canvas_element_size(canvas_.c_str(), w, h);
  // A new size resets the canvas's state, its clip with it.
  EM_ASM({ const t = Module.t2d && Module.t2d.list[0]; if (t) t.g.save(); });
  if (!target_) ApplyClip();
  return true;
}

std::unique_ptr<Texture> Canvas2dRenderBackend::CreateTexture(const Pixels& pixels, BlendMode, bool,
                                                              std::string* error) {
  if (!ok_ || pixels.empty() || !pixels.data) {
    if (error) *error = ok_ ? "no pixels to make a texture of" : "this browser gives the page no 2D canvas";
    return nullptr;
  }
  const std::vector<unsigned char> rgba = Rgba(pixels);
  const int id = t2d_make(pixels.width, pixels.height, rgba.data());
  return std::make_unique<CanvasTexture>(id, gen_, pixels.width, pixels.height, nextSerial_++, false);
}

bool Canvas2dRenderBackend::UpdateTexture(Texture& t, const Pixels& pixels) {
  if (pixels.width != t.width() || pixels.height != t.height() || !pixels.data) return false;
  const std::vector<unsigned char> rgba = Rgba(pixels);
  t2d_update(Canvas(t).id, Canvas(t).gen, pixels.width, pixels.height, rgba.data());
  return true;
}

std::unique_ptr<Texture> Canvas2dRenderBackend::CreateTarget(int w, int h) {
  if (!ok_ || w <= 0 || h <= 0) return nullptr;
  const int id = t2d_make(w, h, nullptr);
  return std::make_unique<CanvasTexture>(id, gen_, w, h, nextSerial_++, true);
}

float Canvas2dRenderBackend::Scale() const { return std::min(width_ / design_.x, height_ / design_.y); }

Vec2 Canvas2dRenderBackend::ToCanvas(Vec2 p) const {
  if (target_) return p;
  const float s = Scale();
  const int vw = static_cast<int>(std::lround(design_.x * s)), vh = static_cast<int>(std::lround(design_.y * s));
  return {(width_ - vw) / 2 + p.x * s, (height_ - vh) / 2 + p.y * s};
}

void Canvas2dRenderBackend::SetTarget(Texture* target) {
  if (!ok_) return;
  target_ = target;
  if (target) t2d_target(Canvas(*target).id, Canvas(*target).gen);
  else t2d_target(0, gen_);
  ApplyClip();
}

void Canvas2dRenderBackend::SetClip(const PixelRect* clip) {
  clipped_ = clip != nullptr;
  if (clip) clip_ = *clip;
  ApplyClip();
}

void Canvas2dRenderBackend::ApplyClip() {
  if (!ok_) return;
  // Whole canvas pixels, as WebGL's scissor: a clip on fractions would blend its edges.
  if (target_) {
    if (clipped_) t2d_clip(1, clip_.x, clip_.y, clip_.w, clip_.h);
    else t2d_clip(0, 0, 0, 0, 0);
    return;
  }
  const float s = Scale();
  const int vw = static_cast<int>(std::lround(design_.x * s)), vh = static_cast<int>(std::lround(design_.y * s));
  const int vx = (width_ - vw) / 2, vy = (height_ - vh) / 2;
  if (clipped_) {
    const int x0 = vx + static_cast<int>(std::floor(clip_.x * s));
    const int y0 = vy + static_cast<int>(std::floor(clip_.y * s));
    const int x1 = vx + static_cast<int>(std::ceil((clip_.x + clip_.w) * s));
    const int y1 = vy + static_cast<int>(std::ceil((clip_.y + clip_.h) * s));
    t2d_clip(1, x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
  } else {
    // Nothing drawn in design pixels spills into the letterbox.
    t2d_clip(1, vx, vy, vw, vh);
  }
}

void Canvas2dRenderBackend::Clear(Rgba8 c) {
  if (!ok_) return;
  t2d_fill_all(c.r, c.g, c.b);
  ApplyClip();
}

void Canvas2dRenderBackend::FillRect(const Rect& a, Rgba8 c) {
  if (!ok_) return;
  const Vec2 p0 = ToCanvas({a.x, a.y}), p1 = ToCanvas({a.x + a.w, a.y}), p3 = ToCanvas({a.x, a.y + a.h});
  t2d_fill(p1.x - p0.x, p1.y - p0.y, p3.x - p0.x, p3.y - p0.y, p0.x, p0.y, c.r, c.g, c.b, c.a / 255.f);
}

void Canvas2dRenderBackend::DrawQuad(Texture* texture, const Vertex* q, const QuadPlacement& pl) {
  if (!ok_) return;
  const float k = pl.onTarget && pl.scale > 0 ? pl.scale : 1.f;
  const Vec2 p0 = ToCanvas({q[0].position.x * k, q[0].position.y * k});
  const Vec2 p1 = ToCanvas({q[1].position.x * k, q[1].position.y * k});
  const Vec2 p3 = ToCanvas({q[3].position.x * k, q[3].position.y * k});
  const Rgba8 c = q[0].color;
  if (!texture) {
    t2d_fill(p1.x - p0.x, p1.y - p0.y, p3.x - p0.x, p3.y - p0.y, p0.x, p0.y, c.r, c.g, c.b, c.a / 255.f);
    return;
  }
  // The texture's rectangle from corner 0 along corner 1 (u) and corner 3 (v).
  const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  float sx = q[0].uv.x * tw, sy = q[0].uv.y * th;
  float sw = (q[1].uv.x - q[0].uv.x) * tw, sh = (q[3].uv.y - q[0].uv.y) * th;
  Vec2 o = p0, du = {p1.x - p0.x, p1.y - p0.y}, dv = {p3.x - p0.x, p3.y - p0.y};
  // drawImage takes a source rectangle of positive size: a mirrored one is
  // drawn from its other side.
  if (sw < 0) {
    sx += sw;
    sw = -sw;
    o = {o.x + du.x, o.y + du.y};
    du = {-du.x, -du.y};
  }
  if (sh < 0) {
    sy += sh;
    sh = -sh;
    o = {o.x + dv.x, o.y + dv.y};
    dv = {-dv.x, -dv.y};
  }
  if (sw <= 0 || sh <= 0) return;
  const int rgb = (c.r << 16) | (c.g << 8) | c.b;
  t2d_draw(Canvas(*texture).id, Canvas(*texture).gen, du.x / sw, du.y / sw, dv.x / sh, dv.y / sh, o.x, o.y, sx, sy, sw, sh, rgb,
           c.a / 255.f, 1);
}

void Canvas2dRenderBackend::Copy(Texture& texture, const PixelRect& src, const Rect& to) {
  if (!ok_ || src.w <= 0 || src.h <= 0) return;
  CanvasTexture& t = Canvas(texture);
  Vec2 p0 = ToCanvas({to.x, to.y}), p1 = ToCanvas({to.x + to.w, to.y + to.h});
  bool smooth = true;
  if (t.target && !target_) {
    // A target (the still layer) holds output pixels: texel for pixel.
    p0 = {std::floor(p0.x + 1e-3f), std::floor(p0.y + 1e-3f)};
    p1 = {p0.x + src.w, p0.y + src.h};
    smooth = false;
  }
  const float sw = static_cast<float>(src.w), sh = static_cast<float>(src.h);
  t2d_draw(t.id, t.gen, (p1.x - p0.x) / sw, 0, 0, (p1.y - p0.y) / sh, p0.x, p0.y, static_cast<float>(src.x),
           static_cast<float>(src.y), sw, sh, 0xffffff, 1, smooth);
}

void Canvas2dRenderBackend::CopyToOutput(Texture& texture, const Rect& to) {
  if (!ok_) return;
  Texture* was = target_;
  const bool clipped = clipped_;
  t2d_target(0, gen_);
  target_ = nullptr;
  t2d_clip(0, 0, 0, 0, 0);
  const float sw = static_cast<float>(texture.width()), sh = static_cast<float>(texture.height());
  t2d_draw(Canvas(texture).id, Canvas(texture).gen, to.w / sw, 0, 0, to.h / sh, to.x, to.y, 0, 0, sw, sh, 0xffffff, 1, 1);
  clipped_ = clipped;
  SetTarget(was);
}

bool Canvas2dRenderBackend::SavePng(const std::filesystem::path& file, std::string* error) {
  if (!ok_) {
    if (error) *error = "this browser gives the page no 2D canvas";
    return false;
  }
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width_) * height_ * 4);
  t2d_read(rgba.data(), width_, height_);
  return WritePng(file, rgba.data(), width_, height_, error);
}

}  // namespace tessoro::platform
