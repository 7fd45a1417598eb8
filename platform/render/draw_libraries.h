// SDL_image and SDL_ttf, opened after the window's first frame rather than
// when the program starts: between them they bring the PNG, JPEG, TIFF and
// WebP decoders, FreeType, HarfBuzz and GLib, which the dynamic loader would
// otherwise map and relocate before main.
#pragma once

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

namespace tessoro::platform {

// The functions of SDL_image the game uses.
struct ImageLibrary {
  int (*Init)(int flags);
  SDL_Surface* (*Load)(const char* file);
  SDL_Surface* (*LoadRW)(SDL_RWops* src, int freesrc);
  int (*SavePNG)(SDL_Surface* surface, const char* file);
};

// The functions of SDL_ttf the game uses.
struct FontLibrary {
  int (*Init)();
  void (*Quit)();
  TTF_Font* (*OpenFont)(const char* file, int pointSize);
  void (*CloseFont)(TTF_Font* font);
  int (*SizeUTF8)(TTF_Font* font, const char* text, int* w, int* h);
  void (*SetFontOutline)(TTF_Font* font, int outline);
  SDL_Surface* (*RenderUTF8_Blended)(TTF_Font* font, const char* text, SDL_Color fg);
  SDL_Surface* (*RenderUTF8_Blended_Wrapped)(TTF_Font* font, const char* text, SDL_Color fg, Uint32 wrapLength);
};

// The shared libraries they come from.
inline constexpr const char* kImageLibraryFile = "libSDL2_image-2.0.so.0";
inline constexpr const char* kFontLibraryFile = "libSDL2_ttf-2.0.so.0";

// Opens `file` and finds every function in it; null, with *error naming the
// file and what was wrong, when it cannot. Each call opens it anew.
std::unique_ptr<const ImageLibrary> OpenImageLibrary(const char* file, std::string* error);
std::unique_ptr<const FontLibrary> OpenFontLibrary(const char* file, std::string* error);

// kImageLibraryFile, opened once (thread-safe: the loader's workers decode
// with it) with PNG decoding set up; later calls give the same result and,
// on failure, the same error.
const ImageLibrary* Images(std::string* error = nullptr);

// kFontLibraryFile, opened once, with FreeType started (again after
// QuitDrawLibraries, for the next session in the same process).
const FontLibrary* Fonts(std::string* error = nullptr);

// Both of the above, or one line naming what is missing and what it costs.
bool OpenDrawLibraries(std::string* error);

// Stops FreeType if Fonts() started it; every font must be closed first.
void QuitDrawLibraries();

}  // namespace tessoro::platform
