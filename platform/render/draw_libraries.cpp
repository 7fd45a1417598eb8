/*
 * Opens the image and font libraries on first use and hands out their function tables. Images and
 * Fonts each keep one opened table in a static; Fonts also starts the font library, under a mutex
 * shared with QuitDrawLibraries. OpenDrawLibraries runs both so that a failure is reported in one
 * line. Quitting stops the font library but leaves it open, so a later Fonts call only starts it
 * again.
 */
#include "platform/render/draw_libraries.h"

#include <mutex>

#include "platform/core/shared_library.h"

namespace tessoro::platform {

namespace {

std::mutex gFontsMutex;
bool gFontsStarted = false;

}  // namespace

std::unique_ptr<const ImageLibrary> OpenImageLibrary(const char* file, std::string* error) {
  return OpenFunctionTable<ImageLibrary>(file, error, [](ImageLibrary& t, auto find) {
    // The chain stops at the first function that is not found.
    return find("IMG_Init", t.Init) && find("IMG_Load", t.Load) && find("IMG_Load_RW", t.LoadRW) &&
           find("IMG_SavePNG", t.SavePNG);
  });
}

std::unique_ptr<const FontLibrary> OpenFontLibrary(const char* file, std::string* error) {
  return OpenFunctionTable<FontLibrary>(file, error, [](FontLibrary& t, auto find) {
    return find("TTF_Init", t.Init) && find("TTF_Quit", t.Quit) &&
           find("TTF_OpenFont", t.OpenFont) && find("TTF_CloseFont", t.CloseFont) &&
           find("TTF_SizeUTF8", t.SizeUTF8) && find("TTF_SetFontOutline", t.SetFontOutline) &&
           find("TTF_RenderUTF8_Blended", t.RenderUTF8_Blended) &&
           find("TTF_RenderUTF8_Blended_Wrapped", t.RenderUTF8_Blended_Wrapped);
  });
}

const ImageLibrary* Images(std::string* error) {
  static OpenedOnce<ImageLibrary> images;
  return images.Get(
      [](std::string* why) {
        auto lib = OpenImageLibrary(kImageLibraryFile, why);
        // Init returns the formats that are ready, so the PNG bit is tested rather than the whole
        // value.
        if (lib && (lib->Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
          *why = std::string(kImageLibraryFile) + " cannot decode PNG: " + SDL_GetError();
          lib.reset();
        }
        return lib;
      },
      error);
}

namespace {

const FontLibrary* OpenedFonts(std::string* error) {
  static OpenedOnce<FontLibrary> fonts;
  return fonts.Get([](std::string* why) { return OpenFontLibrary(kFontLibraryFile, why); }, error);
}

}  // namespace

const FontLibrary* Fonts(std::string* error) {
  const FontLibrary* lib = OpenedFonts(error);
  if (!lib) return nullptr;
  // Held over both the test and Init, so two threads cannot both start the library.
  std::lock_guard lock(gFontsMutex);
  if (!gFontsStarted) {
    // On failure gFontsStarted stays false, and the next call tries again.
    if (lib->Init() != 0) {
      if (error) *error = std::string(kFontLibraryFile) + " cannot start FreeType: " + SDL_GetError();
      return nullptr;
    }
    gFontsStarted = true;
  }
  return lib;
}

bool OpenDrawLibraries(std::string* error) {
  std::string why;
  // Fonts is not tried once Images has failed, so `why` holds a single message.
  if (!Images(&why) || !Fonts(&why)) {
    if (error) *error = why + "; the game cannot draw its pictures and text without it";
    return false;
  }
  return true;
}

void QuitDrawLibraries() {
  std::lock_guard lock(gFontsMutex);
  if (gFontsStarted) {
    // Fonts() would lock gFontsMutex a second time here; OpenedFonts takes no such lock, and gives
    // a table because the flag is set only after a successful open.
    OpenedFonts(nullptr)->Quit();
    gFontsStarted = false;
  }
}

}  // namespace tessoro::platform
