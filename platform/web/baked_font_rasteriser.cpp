/*
 * Serves glyph shapes and metrics from a prepared greyscale atlas and hands the rest to a run-time
 * rasteriser. Opening a size checks its metrics against the font's bytes and the decoded image; a
 * failed check throws Bad, which ends in the log and a run-time face. A baked face answers lookups
 * from its tables first and opens its own fallback at the first character they lack. Faces share
 * the run-time rasteriser and the miss counters with the rasteriser that made them.
 */
#include "platform/web/baked_font_rasteriser.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "platform/core/log.h"
#include "platform/web/glyph_layout.h"

namespace tessoro::platform {

namespace {

// clang-format off
EM_JS(void, tessoro_prefer_baked_text, (), { Module["tessoroBakedText"] = true; });
EM_JS(int, tessoro_baked_text_preferred, (), { return Module["tessoroBakedText"] ? 1 : 0; });
// clang-format on

struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<unsigned char> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Bad("cannot open " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// As tools/bake_glyphs.cpp writes it: the atlas must come from this font.
std::string Fingerprint(const std::vector<unsigned char>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  // FNV-1a: xor before multiply, wrapping at 64 bits. The result is compared as text, so the zero
  // padding to 16 digits below matters too.
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return fmt::format("{:016x}", h);
}

// The order follows a metrics row after its character: the advance in font units, then the box's
// offset from pen and baseline, its size and its corner in the atlas, in pixels.
struct Entry {
  int advance, x0, y0, w, h, ax, ay;
};

class BakedFont final : public GlyphFace {
 public:
  float scale_ = 1;
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;
  int atlasW = 0, atlasH = 0;
  std::vector<unsigned char> atlas;
  std::unordered_map<char32_t, Entry> glyphs;
  std::unordered_map<std::uint64_t, int> kern;
  // What the atlas lacks comes from here, opened at the first need.
  std::shared_ptr<StbFontRasteriser> runtime;
  // Shared with the rasteriser, so counts made while drawing show up in its misses().
  std::shared_ptr<BakedFontRasteriser::Misses> misses;
  std::filesystem::path file;
  int pixelSize = 0;
  std::unique_ptr<Font> fallback;
  bool fallbackFailed = false;

  float scale() const override { return scale_; }
  int ascent() const override { return ascent_; }
  int descent() const override { return descent_; }
  int lineGap() const override { return lineGap_; }

  int Advance(char32_t cp) override {
    if (const auto it = glyphs.find(cp); it != glyphs.end()) return it->second.advance;
    GlyphFace* f = Fallback();
    return f ? f->Advance(cp) : 0;
  }
  int Kern(char32_t a, char32_t b) override {
    // Only with both characters baked does a pair absent from the table mean no kerning; otherwise
    // the run-time font has to be asked.
    if (glyphs.contains(a) && glyphs.contains(b)) {
      const auto it = kern.find(Pair(a, b));
      return it == kern.end() ? 0 : it->second;
    }
    GlyphFace* f = Fallback();
    return f ? f->Kern(a, b) : 0;
  }
  GlyphCover Cover(char32_t cp, float shift) override {
    if (const auto it = glyphs.find(cp); it != glyphs.end()) {
      // Baked with the pen on a whole pixel: put on the nearest one, at
      // most half a pixel off.
      const Entry& e = it->second;
      if (e.w == 0) return {};
      // DrawText floors the pen and passes the fraction: at 10.6 the shift of 0.6 adds 1, so the
      // pen counts as 11. The pointer leads into this face's atlas and is good only while the face
      // lives; in an atlas 256 wide, ax 10 and ay 2 start at byte 522.
      return {e.x0 + (shift >= 0.5f ? 1 : 0), e.y0, e.w, e.h,
              atlas.data() + static_cast<std::size_t>(e.ay) * atlasW + e.ax, atlasW};
    }
    // Counted at each draw, so a character repeated in a label counts each time.
    ++misses->glyphs;
    GlyphFace* f = Fallback();
    return f ? f->Cover(cp, shift) : GlyphCover{};
  }

  static std::uint64_t Pair(char32_t a, char32_t b) { return std::uint64_t{a} << 32 | b; }

 private:
  // Null when the run-time font can't be opened; callers then give zero advance, zero kerning or
  // an empty cover. The flag keeps a failed open from being retried and logged at every character.
  // The cast relies on the run-time rasteriser's fonts being GlyphFaces.
  GlyphFace* Fallback() {
    if (!fallback && !fallbackFailed) {
      std::string why;
      fallback = runtime->Open(file, pixelSize, &why);
      if (!fallback) {
        fallbackFailed = true;
        log::Error("font {}: {}; characters without baked glyphs are left out", file.string(), why);
      }
    }
    return static_cast<GlyphFace*>(fallback.get());
  }
};

int Int(const nlohmann::json& m, const char* key, const std::filesystem::path& where) {
  const auto it = m.find(key);
  if (it == m.end() || !it->is_number_integer()) throw Bad(fmt::format("{}: \"{}\" is missing or not a whole number", where.string(), key));
  return it->get<int>();
}

// The size's atlas and metrics, checked against the font and each other.
std::unique_ptr<BakedFont> LoadBaked(const std::filesystem::path& font, const std::string& fingerprint,
                                     int pixelSize, const std::filesystem::path& metricsFile) {
  const std::vector<unsigned char> text = ReadAll(metricsFile);
  nlohmann::json m;
  try {
    m = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    throw Bad(fmt::format("{} is not valid JSON: {}", metricsFile.string(), e.what()));
  }
  if (!m.is_object()) throw Bad(metricsFile.string() + " is not an object of metrics");
  if (Int(m, "pixelSize", metricsFile) != pixelSize)
    throw Bad(fmt::format("{} holds glyphs at {} px, not {}", metricsFile.string(), m["pixelSize"].dump(), pixelSize));
  // A stale atlas would mix its shapes and advances with fallback glyphs of another font.
  if (!m.contains("fontFingerprint") || m["fontFingerprint"] != fingerprint)
    throw Bad(fmt::format("{} was baked from another font than {}", metricsFile.string(), font.string()));
  auto f = std::make_unique<BakedFont>();
  if (!m.contains("scale") || !m["scale"].is_number() || !(m["scale"].get<double>() > 0))
    throw Bad(metricsFile.string() + ": \"scale\" is missing or not a number above 0");
  f->scale_ = m["scale"].get<float>();
  f->ascent_ = Int(m, "ascent", metricsFile);
  f->descent_ = Int(m, "descent", metricsFile);
  f->lineGap_ = Int(m, "lineGap", metricsFile);
  if (!m.contains("atlas") || !m["atlas"].is_string())
    throw Bad(metricsFile.string() + ": \"atlas\" is missing or not a file name");
  const std::filesystem::path atlasFile = metricsFile.parent_path() / m["atlas"].get<std::string>();
  const std::vector<unsigned char> png = ReadAll(atlasFile);
  int w = 0, h = 0, channels = 0;
  // The last argument asks for one channel whatever the image holds, so a pixel is one byte and
  // the row stride equals the width.
  stbi_uc* grey = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 1);
  if (!grey) throw Bad(fmt::format("{} does not decode: {}", atlasFile.string(), stbi_failure_reason()));
  f->atlas.assign(grey, grey + static_cast<std::size_t>(w) * h);
  stbi_image_free(grey);
  f->atlasW = w;
  f->atlasH = h;
  const auto size = m.find("atlasSize");
  if (size == m.end() || *size != nlohmann::json::array({w, h}))
    throw Bad(fmt::format("{} is {} × {} pixels, not the {} its metrics give", atlasFile.string(), w, h,
                          size == m.end() ? std::string("size") : size->dump()));
  const auto list = m.find("glyphs");
  if (list == m.end() || !list->is_array()) throw Bad(metricsFile.string() + ": \"glyphs\" is missing or not a list");
  for (const auto& g : *list) {
    if (!g.is_array() || g.size() != 8 || !std::all_of(g.begin(), g.end(), [](const auto& v) { return v.is_number_integer(); }))
      throw Bad(fmt::format("{}: a glyph is not 8 whole numbers: {}", metricsFile.string(), g.dump()));
    const auto cp = g[0].get<std::uint32_t>();
    const Entry e{g[1].get<int>(), g[2].get<int>(), g[3].get<int>(), g[4].get<int>(),
                  g[5].get<int>(), g[6].get<int>(), g[7].get<int>()};
    // Cover() does no bounds check of its own, so a box outside the atlas has to be refused here.
    // In one 256 wide, ax 250 with w 6 just fits and w 7 does not.
    if (e.w < 0 || e.h < 0 || e.ax < 0 || e.ay < 0 || e.ax + e.w > w || e.ay + e.h > h)
      throw Bad(fmt::format("{}: the glyph of U+{:04X} lies outside the {} × {} atlas", metricsFile.string(), cp, w, h));
    f->glyphs[cp] = e;
  }
  // Kerning is optional: without it, pairs of baked characters get 0.
  if (const auto pairs = m.find("kern"); pairs != m.end()) {
    if (!pairs->is_array()) throw Bad(metricsFile.string() + ": \"kern\" is not a list");
    for (const auto& k : *pairs) {
      if (!k.is_array() || k.size() != 3 || !std::all_of(k.begin(), k.end(), [](const auto& v) { return v.is_number_integer(); }))
        throw Bad(fmt::format("{}: a kerning pair is not 3 whole numbers: {}", metricsFile.string(), k.dump()));
      f->kern[BakedFont::Pair(k[0].get<std::uint32_t>(), k[1].get<std::uint32_t>())] = k[2].get<int>();
    }
  }
  return f;
}

}  // namespace

void BakedFontRasteriser::Prefer() { tessoro_prefer_baked_text(); }
bool BakedFontRasteriser::Preferred() { return tessoro_baked_text_preferred() != 0; }

std::filesystem::path BakedMetricsFile(const std::filesystem::path& font, int pixelSize) {
  return font.parent_path() / "baked" / fmt::format("{}-{}.json", font.stem().string(), pixelSize);
}

std::unique_ptr<Font> BakedFontRasteriser::Open(const std::filesystem::path& file, int pixelSize, std::string* error) {
  const std::filesystem::path metrics = BakedMetricsFile(file, pixelSize);
  std::error_code ec;
  if (pixelSize > 0 && std::filesystem::exists(metrics, ec)) {
    try {
      // A reference into the map, so the hash is kept for later sizes of this font. If reading
      // throws, the entry stays empty and the next open tries again.
      std::string& fingerprint = fingerprints_[file];
      if (fingerprint.empty()) fingerprint = Fingerprint(ReadAll(file));
      std::unique_ptr<BakedFont> f = LoadBaked(file, fingerprint, pixelSize, metrics);
      // Fallback() and Cover() dereference these, so they must be set before the face is handed
      // out.
      f->runtime = runtime_;
      f->misses = misses_;
      f->file = file;
      f->pixelSize = pixelSize;
      return f;
    } catch (const Bad& e) {
      log::Error("baked glyphs: {}; text at {} px is rasterised at run time", e.what(), pixelSize);
    }
  }
  // Reached with no metrics file, a size of 0 or less, or an atlas refused above.
  ++misses_->sizes;
  return runtime_->Open(file, pixelSize, error);
}

}  // namespace tessoro::platform
