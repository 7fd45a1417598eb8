#include "platform/render/pixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessoro::platform {

namespace {

// Which source pixels (or rows) fall under output pixel i, and how much of
// each: the first index, then one weight per index, summing to 1.
struct Span {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Span> Spans(int inCount, int outCount) {
  std::vector<Span> spans(outCount);
  const double step = double(inCount) / outCount;
  for (int i = 0; i < outCount; ++i) {
    const double from = i * step, to = std::min<double>(inCount, (i + 1) * step);
    spans[i].first = static_cast<int>(from);
    for (int k = spans[i].first; k < inCount && k < to; ++k)
      spans[i].weights.push_back(static_cast<float>((std::min<double>(k + 1, to) - std::max<double>(k, from)) / step));
  }
  return spans;
}

}  // namespace

Pixels ReduceImage(const Pixels& src, int w, int h) {
  if (!src.data || w < 1 || h < 1) return {};
  Pixels dst = Pixels::Allocate(w, h);
  if (src.width == 2 * w && src.height == 2 * h) {
    // The common case, exactly half: four pixels each, in whole numbers.
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* a = src.Row(2 * y);
      const std::uint32_t* b = src.Row(2 * y + 1);
      std::uint32_t* out = dst.Row(y);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t q[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
        std::uint32_t alpha = 0, r = 0, g = 0, bl = 0;
        for (std::uint32_t p : q) {
          const std::uint32_t pa = p >> 24;
          alpha += pa;
          r += ((p >> 16) & 0xff) * pa;
          g += ((p >> 8) & 0xff) * pa;
          bl += (p & 0xff) * pa;
        }
        out[x] = alpha == 0 ? 0
                            : ((alpha + 2) / 4) << 24 | ((r + alpha / 2) / alpha) << 16 | ((g + alpha / 2) / alpha) << 8 |
                                  ((bl + alpha / 2) / alpha);
      }
    }
    return dst;
  }
  const std::vector<Span> cols = Spans(src.width, w), rows = Spans(src.height, h);
  // One source row reduced across, and the output row being summed; both
  // premultiplied, so transparent pixels add nothing to their neighbours.
  std::vector<float> across(std::size_t(w) * 4), sum(std::size_t(w) * 4);
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < h; ++y) {
    std::fill(sum.begin(), sum.end(), 0.f);
    const Span& r = rows[y];
    for (std::size_t k = 0; k < r.weights.size(); ++k) {
      const std::uint32_t* in = src.Row(r.first + static_cast<int>(k));
      for (int x = 0; x < w; ++x) {
        float acc[4] = {0, 0, 0, 0};
        const Span& c = cols[x];
        for (std::size_t j = 0; j < c.weights.size(); ++j) {
          const std::uint32_t p = in[c.first + j];
          const float a = float(p >> 24) * c.weights[j];
          acc[0] += a;
          acc[1] += float((p >> 16) & 0xff) * a;
          acc[2] += float((p >> 8) & 0xff) * a;
          acc[3] += float(p & 0xff) * a;
        }
        for (int i = 0; i < 4; ++i) sum[std::size_t(x) * 4 + i] += acc[i] * r.weights[k];
      }
    }
    std::uint32_t* out = dst.Row(y);
    for (int x = 0; x < w; ++x) {
      const float* p = &sum[std::size_t(x) * 4];
      const float inv = p[0] > 0 ? 1.f / p[0] : 0.f;
      out[x] = byte(p[0]) << 24 | byte(p[1] * inv) << 16 | byte(p[2] * inv) << 8 | byte(p[3] * inv);
    }
  }
  return dst;
}


Pixels Pixels::Allocate(int w, int h) {
  Pixels p;
  if (w < 1 || h < 1) return p;
  // A vector, not make_shared of an array: the browser build's C++ library
  // has no such overload.
  auto buffer = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(w) * h);
  p.width = w;
  p.height = h;
  p.pitch = w * 4;
  p.data = buffer->data();
  p.owner = std::move(buffer);
  return p;
}

bool Opaque(const Pixels& p) {
  if (!p.data) return false;
  for (int y = 0; y < p.height; ++y) {
    const std::uint32_t* row = p.Row(y);
    for (int x = 0; x < p.width; ++x)
      if ((row[x] >> 24) != 0xff) return false;
  }
  return true;
}

}  // namespace tessoro::platform
