// The baked glyphs against stb_truetype at run time, for glyphs_test.mjs:
// the page calls these through ccall; each answers one JSON line.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "platform/web/baked_font_rasteriser.h"
#include "platform/web/stb_font_rasteriser.h"

using namespace tessoro::platform;

namespace {
std::string gAnswer;  // valid until the next call

int Alpha(const Pixels& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
  return static_cast<int>(p.Row(y)[x] >> 24);
}
}  // namespace

extern "C" {

// `text` at `px` from a fresh baked rasteriser and from the run-time one:
// both pictures' sizes and widths, the mean and largest difference of their
// coverage, and what went to run time.
EMSCRIPTEN_KEEPALIVE const char* harness_compare(const char* font, int px, const char* text, int outline, int wrap) {
  BakedFontRasteriser baked;
  StbFontRasteriser runtime;
  std::string why;
  auto a = baked.Open(font, px, &why);
  auto b = runtime.Open(font, px, &why);
  nlohmann::json out;
  if (!a || !b) {
    out["error"] = why;
  } else {
    int wa = 0, wb = 0, ha = 0, hb = 0;
    baked.Measure(*a, text, &wa, &ha);
    runtime.Measure(*b, text, &wb, &hb);
    const Pixels pa = baked.Rasterise(*a, text, outline, wrap);
    const Pixels pb = runtime.Rasterise(*b, text, outline, wrap);
    double sum = 0;
    int largest = 0, inked = 0;
    for (int y = 0; y < pa.height; ++y)
      for (int x = 0; x < pa.width; ++x) {
        const int d = std::abs(Alpha(pa, x, y) - Alpha(pb, x, y));
        sum += d;
        largest = std::max(largest, d);
        inked += Alpha(pb, x, y) > 0;
      }
    out = {{"size", {pa.width, pa.height}},
           {"runtimeSize", {pb.width, pb.height}},
           {"measured", {wa, ha}},
           {"runtimeMeasured", {wb, hb}},
           {"mean", pa.width * pa.height ? sum / (pa.width * pa.height) : 0},
           {"largest", largest},
           {"inked", inked},
           {"missedSizes", baked.misses().sizes},
           {"missedGlyphs", baked.misses().glyphs}};
  }
  gAnswer = out.dump();
  return gAnswer.c_str();
}
}

int main() { return 0; }
