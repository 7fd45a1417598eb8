// SDL_image and SDL_ttf are found by name after the window's first frame:
// every function the game calls, or one line that names the file and what
// was wrong.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/draw_libraries.h"

namespace tessoro::platform {
namespace {

// Every entry of a table of functions, read as a list of pointers.
template <typename Table>
void ExpectEveryFunction(const Table& t) {
  const auto* f = reinterpret_cast<void* const*>(&t);
  for (std::size_t i = 0; i < sizeof(Table) / sizeof(void*); ++i) EXPECT_NE(f[i], nullptr) << "function " << i;
}

TEST(DrawLibraries, OpenWithEveryFunctionOrSayWhichFileAndWhy) {
  struct Case {
    const char* what;
    const char* file;
    bool opens;
    const char* error;  // a part of the message
  };
  const Case cases[] = {
      {"image", kImageLibraryFile, true, ""},
      {"font", kFontLibraryFile, true, ""},
      {"image", "libtessoro-no-such-image.so.0", false, "cannot load libtessoro-no-such-image.so.0 ("},
      {"font", "libtessoro-no-such-font.so.0", false, "cannot load libtessoro-no-such-font.so.0 ("},
      // Libraries that are there but are not the one asked for.
      {"image", "libSDL2-2.0.so.0", false, "libSDL2-2.0.so.0 has no function IMG_Init"},
      {"font", kImageLibraryFile, false, "libSDL2_image-2.0.so.0 has no function TTF_Init"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " from " + c.file);
    std::string error;
    bool opened = false;
    if (std::string(c.what) == "image") {
      const auto lib = OpenImageLibrary(c.file, &error);
      opened = lib != nullptr;
      if (lib) ExpectEveryFunction(*lib);
    } else {
      const auto lib = OpenFontLibrary(c.file, &error);
      opened = lib != nullptr;
      if (lib) ExpectEveryFunction(*lib);
    }
    EXPECT_EQ(opened, c.opens) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (opened) {
      EXPECT_TRUE(error.empty()) << error;
    }
  }
}

// The game's own copies: set up to decode PNG and to open fonts, and still
// able to after a session's end has stopped FreeType.
TEST(DrawLibraries, TheGamesCopiesDecodeAndOpenFontsAcrossSessions) {
  std::string error;
  ASSERT_TRUE(OpenDrawLibraries(&error)) << error;
  const std::string font = std::string(TESSORO_ASSET_DIR) + "/fonts/tessoro.ttf";
  const std::string png = std::string(TESSORO_ASSET_DIR) + "/sprites/bg.png";
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    const FontLibrary* ttf = Fonts(&error);
    ASSERT_NE(ttf, nullptr) << error;
    TTF_Font* f = ttf->OpenFont(font.c_str(), 24);
    ASSERT_NE(f, nullptr) << SDL_GetError();
    int w = 0, h = 0;
    EXPECT_EQ(ttf->SizeUTF8(f, "Tessoro", &w, &h), 0);
    EXPECT_GT(w, 0);
    ttf->CloseFont(f);
    SDL_Surface* s = Images()->Load(png.c_str());
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_GT(s->w, 0);
    SDL_FreeSurface(s);
    QuitDrawLibraries();
  }
}

}  // namespace
}  // namespace tessoro::platform
