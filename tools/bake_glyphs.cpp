// Bakes the game font's glyphs for the page, at build time:
//
//   bake_glyphs FONT ASSETS OUT [SCALE ...]
//
// The characters are those of every text the game can show (the strings of
// ASSETS/locale/*.json and of the scenes' Text components) and printable
// ASCII (scores, counts, prices); the sizes are every Text's font size in
// ASSETS/scenes/*.json times each SCALE (output pixels a design pixel;
// 2 when none is given, the page's cap), rounded as the label rounds them.
// For each size N it writes OUT/tessoro-N.png (the glyphs' coverage, grey)
// and OUT/tessoro-N.json (the font's metrics, where each glyph lies in the
// atlas, its advance and the kerning pairs that are not 0), drawn by the
// same stb_truetype the page rasterises with at run time, with the pen on a
// whole pixel. Labels shrunk to fit take other sizes; those, and anything
// not baked here, the page rasterises at run time.
//
// The same inputs give the same bytes. OUT is written afresh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The label's own default (platform/ui/text.h).
constexpr double kDefaultFontSize = 28;
// Between glyphs in the atlas, so a scaled or filtered copy never bleeds.
constexpr int kGap = 1;

std::vector<unsigned char> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure("cannot open " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

json ReadJson(const fs::path& file) {
  const auto bytes = ReadBytes(file);
  try {
    return json::parse(bytes.begin(), bytes.end());
  } catch (const json::exception& e) {
    throw Failure(file.string() + " is not valid JSON: " + e.what());
  }
}

std::vector<fs::path> JsonFiles(const fs::path& dir) {
  if (!fs::is_directory(dir)) throw Failure(dir.string() + " is not a folder: ASSETS must be the game's assets");
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

void AddCodePoints(const std::string& s, std::set<char32_t>& to, const fs::path& where) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) throw Failure(where.string() + " has text that is not UTF-8");
    char32_t cp = n == 0 ? c : n == 1 ? c & 0x1f : n == 2 ? c & 0x0f : c & 0x07;
    for (int k = 1; k <= n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    if (cp != U'\n') to.insert(cp);
    i += n + 1;
  }
}

void StringsOf(const json& j, std::set<char32_t>& to, const fs::path& where) {
  if (j.is_string()) AddCodePoints(j.get<std::string>(), to, where);
  else if (j.is_structured())
    for (const auto& v : j) StringsOf(v, to, where);
}

// Every Text component's size and text, anywhere in a scene's objects and templates.
void TextsOf(const json& j, std::set<double>& sizes, std::set<char32_t>& chars, const fs::path& where) {
  if (j.is_object()) {
    if (j.value("type", "") == "Text") {
      const auto size = j.find("fontSize");
      if (size != j.end() && !size->is_number())
        throw Failure(where.string() + ": a Text's fontSize is not a number: " + size->dump());
      sizes.insert(size != j.end() ? size->get<double>() : kDefaultFontSize);
      if (const auto text = j.find("text"); text != j.end() && text->is_string())
        AddCodePoints(text->get<std::string>(), chars, where);
    }
    for (const auto& [k, v] : j.items()) TextsOf(v, sizes, chars, where);
  } else if (j.is_array()) {
    for (const auto& v : j) TextsOf(v, sizes, chars, where);
  }
}

struct Glyph {
  char32_t cp = 0;
  int advance = 0;
  int x0 = 0, y0 = 0, w = 0, h = 0;  // from the pen at the baseline
  int ax = 0, ay = 0;  // in the atlas
  std::vector<unsigned char> cover;
};

// Shelves, tallest glyphs first: each row as high as its first glyph.
void Pack(std::vector<Glyph*>& glyphs, int* width, int* height) {
  long area = 0;
  for (const Glyph* g : glyphs) area += static_cast<long>(g->w + kGap) * (g->h + kGap);
  int w = 64;
  while (static_cast<long>(w) * w < area * 5 / 4) w *= 2;
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) { return a->h > b->h; });
  int x = 0, y = 0, row = 0;
  for (Glyph* g : glyphs) {
    if (x + g->w > w) {
      x = 0;
      y += row + kGap;
      row = 0;
    }
    g->ax = x;
    g->ay = y;
    x += g->w + kGap;
    row = std::max(row, g->h);
  }
  *width = w;
  *height = std::max(1, y + row);
}

// FNV-1a, 64 bits: the page checks the atlas was baked from the font it has.
std::string Fingerprint(const std::vector<unsigned char>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

void Bake(const fs::path& fontFile, const std::vector<unsigned char>& font, const stbtt_fontinfo& info,
          const std::set<char32_t>& chars, int px, const fs::path& out) {
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px));
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  std::vector<Glyph> glyphs;
  for (char32_t cp : chars) {
    Glyph g{};
    g.cp = cp;
    int bearing = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &g.advance, &bearing);
    stbtt_GetCodepointBitmapBoxSubpixel(&info, static_cast<int>(cp), scale, scale, 0, 0, &g.x0, &g.y0, &x1, &y1);
    g.w = std::max(0, x1 - g.x0);
    g.h = std::max(0, y1 - g.y0);
    if (g.w > 0 && g.h > 0) {
      g.cover.assign(static_cast<std::size_t>(g.w) * g.h, 0);
      stbtt_MakeCodepointBitmapSubpixel(&info, g.cover.data(), g.w, g.h, g.w, scale, scale, 0, 0,
                                        static_cast<int>(cp));
    } else {
      g.w = g.h = 0;
    }
    glyphs.push_back(std::move(g));
  }
  std::vector<Glyph*> order;
  for (Glyph& g : glyphs) order.push_back(&g);
  int w = 0, h = 0;
  Pack(order, &w, &h);
  std::vector<unsigned char> atlas(static_cast<std::size_t>(w) * h, 0);
  json list = json::array();
  for (const Glyph& g : glyphs) {
    for (int y = 0; y < g.h; ++y)
      std::copy_n(g.cover.begin() + static_cast<std::ptrdiff_t>(y) * g.w, g.w,
                  atlas.begin() + static_cast<std::ptrdiff_t>(g.ay + y) * w + g.ax);
    list.push_back({static_cast<std::uint32_t>(g.cp), g.advance, g.x0, g.y0, g.w, g.h, g.ax, g.ay});
  }
  json kern = json::array();
  for (char32_t a : chars)
    for (char32_t b : chars)
      if (const int k = stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b)); k != 0)
        kern.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), k});
  const std::string name = "tessoro-" + std::to_string(px);
  const json metrics = {
      {"font", fontFile.filename().string()},
      {"fontBytes", font.size()},
      {"fontFingerprint", Fingerprint(font)},
      {"pixelSize", px},
      {"scale", scale},
      {"ascent", ascent},
      {"descent", descent},
      {"lineGap", lineGap},
      {"atlas", name + ".png"},
      {"atlasSize", {w, h}},
      {"glyphs", list},
      {"kern", kern},
  };
  std::ofstream(out / (name + ".json")) << metrics.dump() << "\n";
  stbi_write_png_compression_level = 9;
  if (!stbi_write_png((out / (name + ".png")).string().c_str(), w, h, 1, atlas.data(), w))
    throw Failure("cannot write " + (out / (name + ".png")).string());
}

int Run(int argc, char** argv) {
  if (argc < 4) throw Failure("usage: bake_glyphs FONT ASSETS OUT [SCALE ...]");
  const fs::path fontFile = argv[1], assets = argv[2], out = argv[3];
  std::vector<double> scales;
  for (int i = 4; i < argc; ++i) {
    char* end = nullptr;
    const double s = std::strtod(argv[i], &end);
    if (end == argv[i] || *end != '\0' || !(s > 0 && s <= 8))
      throw Failure(std::string("a scale must be a number above 0 and at most 8, not \"") + argv[i] + "\"");
    scales.push_back(s);
  }
  if (scales.empty()) scales.push_back(2);

  const auto font = ReadBytes(fontFile);
  stbtt_fontinfo info{};
  const int offset = font.size() >= 12 ? stbtt_GetFontOffsetForIndex(font.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&info, font.data(), offset))
    throw Failure(fontFile.string() + " is not a TrueType font");

  std::set<char32_t> chars;
  for (char32_t c = 0x20; c < 0x7f; ++c) chars.insert(c);
  for (const fs::path& f : JsonFiles(assets / "locale")) StringsOf(ReadJson(f), chars, f);
  std::set<double> designSizes;
  for (const fs::path& f : JsonFiles(assets / "scenes")) TextsOf(ReadJson(f), designSizes, chars, f);
  if (designSizes.empty()) throw Failure((assets / "scenes").string() + " has no Text component to bake sizes for");
  for (char32_t cp : chars)
    if (cp != U' ' && stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) == 0)
      std::fprintf(stderr, "bake_glyphs: %s has no glyph for U+%04X; baked as its missing-glyph box\n",
                   fontFile.string().c_str(), static_cast<unsigned>(cp));
  std::set<int> sizes;
  for (double s : scales)
    for (double d : designSizes) sizes.insert(std::max(1, static_cast<int>(std::lround(static_cast<float>(d) * static_cast<float>(s)))));

  const fs::path work = out.string() + ".part";
  fs::remove_all(work);
  fs::create_directories(work);
  for (int px : sizes) Bake(fontFile, font, info, chars, px, work);
  fs::remove_all(out);
  fs::rename(work, out);
  std::printf("bake_glyphs: %s: %zu characters at %zu sizes\n", out.string().c_str(), chars.size(), sizes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& e) {
    std::fprintf(stderr, "bake_glyphs: %s\n", e.what());
  } catch (const fs::filesystem_error& e) {
    std::fprintf(stderr, "bake_glyphs: %s\n", e.what());
  }
  return 1;
}
