#include "platform/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/render/resources.h"

namespace tessoro::platform {

Renderer::Renderer(SDL_Renderer* r, Resources& res, Vec2 designSize) : r_(r), res_(res), design_(designSize) {
  SDL_RenderSetLogicalSize(r_, static_cast<int>(design_.x), static_cast<int>(design_.y));
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

float Renderer::outputScale() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  const float sx = w / design_.x, sy = h / design_.y;
  return std::max(1.f, std::min(sx, sy));
}

void Renderer::Clear(Color c) {
  // Letterbox bars are black; the design area is cleared to c.
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  SDL_FRect all{0, 0, design_.x, design_.y};
  SDL_SetRenderDrawColor(r_, static_cast<Uint8>(c.r * 255), static_cast<Uint8>(c.g * 255),
                         static_cast<Uint8>(c.b * 255), 255);
  SDL_RenderFillRectF(r_, &all);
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
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, t, v, 4, idx, 6);
}

void Renderer::DrawSprite(Sprite& s, const Affine& m, Rect l, Color tint, Rect uv) {
  if (tint.a <= 0) return;
  SDL_Texture* t = res_.TextureOf(s, r_);
  if (!t) return;
  const SDL_Color c = ToSdl(tint);
  const float h = design_.y;
  SDL_Vertex v[4] = {Vertex(m, l.x, l.yMax(), uv.x, uv.y, c, h), Vertex(m, l.xMax(), l.yMax(), uv.xMax(), uv.y, c, h),
                     Vertex(m, l.xMax(), l.y, uv.xMax(), uv.yMax(), c, h), Vertex(m, l.x, l.y, uv.x, uv.yMax(), c, h)};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, t, v, 4, idx, 6);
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

void Renderer::Present() { SDL_RenderPresent(r_); }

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
  if (ok && IMG_SavePNG(s, file.string().c_str()) != 0) {
    ok = false;
    if (error) *error = IMG_GetError();
  }
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace tessoro::platform
