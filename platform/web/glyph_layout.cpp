/*
 * Turns a UTF-8 string into a picture of its text, whichever face supplies the glyphs. The text is
 * decoded, split into lines and measured to size the picture; then each glyph's coverage is
 * stamped along a moving pen, grown if there is an outline, and written out as alpha. Measuring
 * and stamping move the pen by the same sums, so the two must change together.
 */
#include "platform/web/glyph_layout.h"

#include <algorithm>
#include <cmath>

namespace tessoro::platform {

// Descent is negative below the baseline, hence the subtraction. Ascent 1500, descent -500 and
// scale 1/64 give 31.25, so 32 pixels.
int GlyphFace::height() const { return static_cast<int>(std::ceil((ascent() - descent()) * scale())); }
int GlyphFace::lineSkip() const { return static_cast<int>(std::ceil((ascent() - descent() + lineGap()) * scale())); }

std::vector<char32_t> DecodeUtf8(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t cp = n == 0 ? c : n == 1 ? c & 0x1f : n == 2 ? c & 0x0f : c & 0x07;
    // A malformed or cut-off sequence gives U+FFFD and moves on a single byte, so decoding can
    // pick up again at the next valid character. E2 82 AC has n = 2 and starts at 2, then goes to
    // 130 and 8364, which is U+20AC.
    bool ok = n >= 0 && i + n < s.size() + (n == 0 ? 1 : 0);
    for (int k = 1; ok && k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      ok = (d >> 6) == 2;
      cp = cp << 6 | (d & 0x3f);
    }
    out.push_back(ok ? cp : U'\uFFFD');
    i += ok ? n + 1 : 1;
  }
  return out;
}

namespace {

// How far the pen moves over `line` (kerning included), in pixels.
float Advance(GlyphFace& f, const std::vector<char32_t>& line, std::size_t from, std::size_t to) {
  float x = 0;
  for (std::size_t i = from; i < to; ++i) {
    x += f.Advance(line[i]) * f.scale();
    if (i + 1 < to) x += f.scale() * f.Kern(line[i], line[i + 1]);
  }
  return x;
}

struct Line {
  std::size_t from, to;
};

// Lines of `text` no wider than `width` (0: only at line breaks). A line
// breaks after its last space that fits, else before the character that
// does not fit; a space that ends a line is dropped.
std::vector<Line> Wrap(GlyphFace& f, const std::vector<char32_t>& text, int width) {
  std::vector<Line> lines;
  std::size_t start = 0;
  // The test includes the end itself, so empty text, or the end after a final line break, still
  // gives an empty line.
  while (start <= text.size()) {
    std::size_t end = std::find(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), U'\n') - text.begin();
    if (width <= 0) {
      lines.push_back({start, end});
    } else {
      std::size_t from = start;
      while (true) {
        std::size_t fit = from, lastSpace = std::string::npos;
        while (fit < end && Advance(f, text, from, fit + 1) <= static_cast<float>(width)) {
          if (text[fit] == U' ') lastSpace = fit;
          ++fit;
        }
        if (fit >= end) {
          lines.push_back({from, end});
          break;
        }
        // A space at the very start is no break, as it would leave an empty line. With "ab cd" and
        // room for "ab c", the lines are [0, 2) and [3, 5).
        if (lastSpace != std::string::npos && lastSpace > from) {
          lines.push_back({from, lastSpace});
          from = lastSpace + 1;
        } else {
          fit = std::max(fit, from + 1);  // at least one character a line
          lines.push_back({from, fit});
          from = fit;
        }
      }
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

// One line only: a line break in the text is not acted on here. Either result pointer may be null.
void MeasureLine(GlyphFace& face, const std::string& text, int* w, int* h) {
  const auto cps = DecodeUtf8(text);
  if (w) *w = static_cast<int>(std::ceil(Advance(face, cps, 0, cps.size())));
  if (h) *h = face.height();
}

Pixels DrawText(GlyphFace& f, const std::string& text, int outline, int wrapWidth) {
  const auto cps = DecodeUtf8(text);
  const std::vector<Line> lines = Wrap(f, cps, wrapWidth);
  float widest = 0;
  for (const Line& l : lines) widest = std::max(widest, Advance(f, cps, l.from, l.to));
  const int pad = std::max(0, outline);
  const int w = static_cast<int>(std::ceil(widest)) + 2 * pad;
  // Three lines of height 32 and skip 33 with an outline of 2 take 32 + 66 + 4 = 102 rows.
  const int h = f.height() + f.lineSkip() * static_cast<int>(lines.size() - 1) + 2 * pad;
  if (w <= 2 * pad || h <= 0) return {};
  const float baseline = f.ascent() * f.scale();
  std::vector<unsigned char> cover(static_cast<std::size_t>(w) * h, 0);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const float base = pad + baseline + static_cast<float>(n * f.lineSkip());
    float x = static_cast<float>(pad);
    for (std::size_t i = lines[n].from; i < lines[n].to; ++i) {
      const char32_t cp = cps[i];
      const GlyphCover g = f.Cover(cp, x - std::floor(x));
      const int gx = static_cast<int>(std::floor(x)) + g.x0, gy = static_cast<int>(std::round(base)) + g.y0;
      for (int y = 0; y < g.h; ++y)
        for (int xx = 0; xx < g.w; ++xx) {
          const int px = gx + xx, py = gy + y;
          if (px < 0 || py < 0 || px >= w || py >= h) continue;
          unsigned char& c = cover[static_cast<std::size_t>(py) * w + px];
          // Overlapping neighbours keep the stronger coverage; a sum could pass 255 and wrap.
          c = std::max(c, g.cover[static_cast<std::size_t>(y) * g.stride + xx]);
        }
      x += f.Advance(cp) * f.scale();
      if (i + 1 < lines[n].to) x += f.scale() * f.Kern(cp, cps[i + 1]);
    }
  }
  if (outline > 0) {
    // Grown by a disc of the outline's radius: the strongest coverage in reach.
    std::vector<unsigned char> grown(cover.size(), 0);
    const int r = outline;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char best = 0;
        for (int dy = -r; dy <= r && best < 255; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            const int sx = x + dx, sy = y + dy;
            // The extra r rounds the disc out: for r = 1 the limit is 2 and takes in the
            // diagonals, for r = 2 it is 6 and leaves out (2, 2).
            if (sx < 0 || sy < 0 || sx >= w || sy >= h || dx * dx + dy * dy > r * r + r) continue;
            best = std::max(best, cover[static_cast<std::size_t>(sy) * w + sx]);
          }
        grown[static_cast<std::size_t>(y) * w + x] = best;
      }
    cover.swap(grown);
  }
  Pixels out = Pixels::Allocate(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = out.Row(y);
    // Coverage 128 becomes 0x80FFFFFF; on white, a colour multiplied in at drawing comes out
    // unchanged.
    for (int x = 0; x < w; ++x) row[x] = std::uint32_t{cover[static_cast<std::size_t>(y) * w + x]} << 24 | 0xffffffu;
  }
  return out;
}

}  // namespace tessoro::platform
