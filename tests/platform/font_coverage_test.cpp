// The cut-down game font must hold every character the game shows.

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <SDL_ttf.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessoro::platform {
namespace {

// Gathers into one ordered set the code points of both locale files' values, a fixed list of
// symbols and printable ASCII, then asks SDL_ttf about each of them. CodePoints does the decoding
// for both the JSON values and the symbol list.
const std::filesystem::path kAssets = TESSORO_ASSET_DIR;

// Code points of a UTF-8 text (the JSON parser has already rejected bad UTF-8).
std::set<char32_t> CodePoints(const std::string& text) {
  std::set<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the sequence length, which holds only while i stands on a lead
    // byte: 0xE2 is below 0xF0, so three bytes.
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len && i + static_cast<size_t>(k) < text.size(); ++k) {
      // Each continuation byte adds six bits: E2 80 A6 goes 0x2, 0x80, 0x2026.
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    }
    out.insert(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

TEST(FontCoverage, EveryLocaleCharacterAndSymbolIsInTheFont) {
  std::set<char32_t> wanted;
  for (const char* name : {"en.json", "zh-Hans.json"}) {
    std::ifstream in(kAssets / "locale" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(text.str());
    for (const auto& [key, value] : json.items()) {
      // A value that is not a string throws here, so the locale files must stay flat.
      const auto cps = CodePoints(value.get<std::string>());
      wanted.insert(cps.begin(), cps.end());
    }
  }
  const auto symbols = CodePoints("·…×—–“”‘’¥€£↻★，。！？：；、（）《》「」【】");
  wanted.insert(symbols.begin(), symbols.end());
  for (char32_t c = 0x20; c < 0x7F; ++c) wanted.insert(c);

  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  const auto file = kAssets / "fonts" / "tessoro.ttf";
  TTF_Font* font = TTF_OpenFont(file.c_str(), 24);
  ASSERT_NE(font, nullptr) << file << ": " << TTF_GetError();
  std::string missing;
  for (char32_t c : wanted) {
    // The 32-bit call also takes code points above U+FFFF.
    if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))) {
      missing += fmt::format(" U+{:04X}", static_cast<uint32_t>(c));
    }
  }
  // The font must be closed before TTF_Quit shuts the library down.
  TTF_CloseFont(font);
  TTF_Quit();
  EXPECT_TRUE(missing.empty()) << "missing from " << file << ":" << missing
                               << " (run tools/make_font.sh)";
}

}  // namespace
}  // namespace tessoro::platform
