// Owning handles for the SDL objects the drawing backends make: each frees
// its object once, the way SDL wants it freed. Fonts close through the font
// library opened at run time (draw_libraries.h).
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/render/pixels.h"

typedef struct _TTF_Font TTF_Font;

namespace tessoro::platform {

struct SdlFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(TTF_Font* f) const;
};

using SurfacePtr = std::unique_ptr<SDL_Surface, SdlFree>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlFree>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, SdlFree>;
using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlFree>;
using FontPtr = std::unique_ptr<TTF_Font, SdlFree>;

// The pixels of an ARGB8888 surface, which they then keep alive; empty for
// a null or another format.
Pixels SurfacePixels(SurfacePtr s);

}  // namespace tessoro::platform
