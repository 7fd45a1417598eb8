/*
 * Turns a string into a fill texture and, with an outline, a wider stroke texture, and draws them
 * aligned in the element's rectangle. SetText only stores the string; Draw compares text, output
 * scale and box width with those of the last build and calls Rebuild when they differ. Layout is
 * in design units and textures are in output pixels, with the output scale converting between
 * them. preferredWidth measures on its own, with a separate cache, and needs no texture.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"

namespace tessoro::platform {

Text::~Text() { Free(); }

// Clears the build keys along with the textures, so that Draw sees them as out of date.
void Text::Free() {
  fill_.reset();
  stroke_.reset();
  builtFor_.clear();
  builtScale_ = 0;
}

void Text::Bind(Fields& f) {
  text_ = f.StringOr("text", text_);
  fontSize = f.FloatOr("fontSize", fontSize);
  color = f.ColorOr("color", color);
  outline = f.FloatOr("outline", outline);
  outlineColor = f.ColorOr("outlineColor", outlineColor);
  shadowOffset = f.Vec2Or("shadow", shadowOffset);
  shadowColor = f.ColorOr("shadowColor", shadowColor);
  wrap = f.BoolOr("wrap", wrap);
  shrinkToFit = f.BoolOr("shrinkToFit", shrinkToFit);
  const std::string h = f.StringOr("align", "center");
  if (h == "left") hAlign = HAlign::Left;
  else if (h == "center") hAlign = HAlign::Center;
  else if (h == "right") hAlign = HAlign::Right;
  else f.Error("align", "expected left, center or right");
  const std::string v = f.StringOr("valign", "middle");
  if (v == "top") vAlign = VAlign::Top;
  else if (v == "middle") vAlign = VAlign::Middle;
  else if (v == "bottom") vAlign = VAlign::Bottom;
  else f.Error("valign", "expected top, middle or bottom");
}

void Text::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
}

float Text::preferredWidth() {
  if (text_.empty()) return 0;
  const int px = static_cast<int>(std::lround(fontSize));
  // Only text and rounded font size are cache keys. The outline is added afterwards, once for each
  // side: text 90 wide with outline 3 gives 96.
  if (px != measuredPx_ || text_ != measuredFor_) {
    Resources& res = engine().resources();
    Font* font = res.GameFont(px);
    if (!font) return 0;
    int w = 0, h = 0;
    res.fonts().Measure(*font, text_, &w, &h);
    measuredFor_ = text_;
    measuredPx_ = px;
    measuredW_ = w;
  }
  return static_cast<float>(measuredW_) + 2 * outline;
}

void Text::Rebuild(Renderer& r, float scale) {
  Free();
  builtFor_ = text_;
  builtScale_ = scale;
  if (text_.empty()) return;
  const Vec2 size = object().isUI() ? object().Size() : Vec2{1000, 200};
  float px = fontSize;
  Resources& res = engine().resources();
  // Shrink to fit: measure at design size, then render at output size.
  if (shrinkToFit && !wrap && size.x > 0) {
    // Text 400 wide at size 40, without outline, in a box 200 wide gives 40 * 200 / 400 * 0.98 =
    // 19.6. Width need not follow size exactly because sizes are rounded, hence the repeated
    // measuring; it ends at size 8 even if the text is still too wide.
    for (int i = 0; i < 12; ++i) {
      Font* f = res.GameFont(static_cast<int>(std::lround(px)));
      if (!f) return;
      int w = 0, h = 0;
      res.fonts().Measure(*f, text_, &w, &h);
      if (w + 2 * outline <= size.x || px <= 8) break;
      px = std::max(8.f, px * size.x / (w + 2 * outline) * 0.98f);
    }
  }
  builtWidth_ = size.x;
  const int outPx = std::max(1, static_cast<int>(std::lround(px * scale)));
  Font* font = res.GameFont(outPx);
  if (!font) return;
  const int wrapPx = wrap ? static_cast<int>(std::max(1.f, size.x * scale)) : 0;
  auto render = [&](int outlinePx, std::unique_ptr<Texture>& tex, int& w, int& h) {
    const Pixels p = res.fonts().Rasterise(*font, text_, outlinePx, wrapPx);
    if (p.empty()) return;
    tex = r.backend().CreateTexture(p, BlendMode::kBlend, false, nullptr);
    w = p.width;
    h = p.height;
  };
  render(0, fill_, texW_, texH_);
  // Rounds to at least one output pixel, so a thin outline does not vanish at a small scale.
  if (outline > 0) render(std::max(1, static_cast<int>(std::lround(outline * scale))), stroke_, strokeW_, strokeH_);
}

void Text::Draw(Renderer& r, const Affine& toScreen) {
  const float scale = r.outputScale();
  const Vec2 size = object().isUI() ? object().Size() : Vec2{1000, 200};
  // A lost render context took the textures with it: build them again.
  const int generation = r.resources().textureGeneration();
  if (builtGeneration_ != generation) Free();
  // A missing fill also forces a build, so one that failed for want of a font is tried again at
  // the next Draw. Empty text comes this way each time too, but Rebuild returns before any font
  // work.
  if (builtFor_ != text_ || builtScale_ != scale || builtWidth_ != size.x || !fill_) Rebuild(r, scale);
  builtGeneration_ = generation;
  if (!fill_) return;
  const Affine m = toScreen * object().WorldMatrix();
  const Rect box = object().isUI() ? object().LocalRect() : Rect{-size.x / 2, -size.y / 2, size.x, size.y};
  auto place = [&](int w, int h, Vec2 offset) {
    // From output pixels back to design units: a texture 120 wide at scale 2 takes up 60.
    const float dw = w / scale, dh = h / scale;
    float x = box.x, y = box.y;
    switch (hAlign) {
      case HAlign::Left: x = box.x; break;
      case HAlign::Center: x = box.x + (box.w - dw) / 2; break;
      case HAlign::Right: x = box.xMax() - dw; break;
    }
    switch (vAlign) {
      case VAlign::Top: y = box.yMax() - dh; break;
      case VAlign::Middle: y = box.y + (box.h - dh) / 2; break;
      case VAlign::Bottom: y = box.y; break;
    }
    return Rect{x + offset.x, y + offset.y, dw, dh};
  };
  // Width of the stroke's margin on one side, in design units: stroke 110, fill 100 and scale 2
  // give 2.5.
  const float o = stroke_ ? (strokeW_ - texW_) / 2.f / scale : 0;
  if (shadowOffset.x != 0 || shadowOffset.y != 0) {
    Texture* t = stroke_ ? stroke_.get() : fill_.get();
    const int w = stroke_ ? strokeW_ : texW_, h = stroke_ ? strokeH_ : texH_;
    // Shadow and outline alpha are multiplied by the text's own, so fading color fades the whole
    // label. The shadow is drawn first and the fill last, as later draws cover earlier ones.
    r.DrawTexture(t, m, place(w, h, shadowOffset), {shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * color.a});
  }
  if (stroke_) {
    r.DrawTexture(stroke_.get(), m, place(strokeW_, strokeH_, {0, 0}),
                  {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a});
  }
  Rect fillRect = place(texW_, texH_, {0, 0});
  if (stroke_) {
    // The outlined picture is wider; centre the fill on it.
    const Rect s = place(strokeW_, strokeH_, {0, 0});
    fillRect.x = s.x + o;
    fillRect.y = s.y + (strokeH_ - texH_) / 2.f / scale;
  }
  r.DrawTexture(fill_.get(), m, fillRect, color);
}

}  // namespace tessoro::platform
