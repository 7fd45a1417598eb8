/*
 * Opens fonts through the run-time font library and uses the handle each one owns to measure and
 * draw text; Open must succeed first, as the other two calls rely on the library being there.
 */
#include "platform/render/sdl_font_rasteriser.h"

#include "platform/render/draw_libraries.h"
#include "platform/render/sdl_handles.h"

namespace tessoro::platform {

namespace {

class SdlFont final : public Font {
 public:
  explicit SdlFont(FontPtr f) : f_(std::move(f)) {}
  TTF_Font* ttf() const { return f_.get(); }

 private:
  FontPtr f_;
};

// The cast is unchecked, so the font must be one that Open made.
TTF_Font* Ttf(Font& f) { return static_cast<SdlFont&>(f).ttf(); }

}  // namespace

std::unique_ptr<Font> SdlFontRasteriser::Open(const std::filesystem::path& file, int pixelSize, std::string* error) {
  const FontLibrary* fonts = Fonts(error);
  if (!fonts) return nullptr;
  FontPtr f(fonts->OpenFont(file.string().c_str(), pixelSize));
  if (!f) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<SdlFont>(std::move(f));
}

bool SdlFontRasteriser::Measure(Font& font, const std::string& text, int* w, int* h) {
  // A font was opened, so the library is there.
  return Fonts()->SizeUTF8(Ttf(font), text.c_str(), w, h) == 0;
}

Pixels SdlFontRasteriser::Rasterise(Font& font, const std::string& text, int outline, int wrapWidth) {
  const FontLibrary& ttf = *Fonts();
  TTF_Font* f = Ttf(font);
  const SDL_Color white{255, 255, 255, 255};
  // The outline is state of the font, which Measure shares: it is put back to 0 after the draw, or
  // later sizes would include it.
  ttf.SetFontOutline(f, outline);
  SurfacePtr s(wrapWidth > 0 ? ttf.RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrapWidth))
                             : ttf.RenderUTF8_Blended(f, text.c_str(), white));
  ttf.SetFontOutline(f, 0);
  // A failed render leaves a null surface, which becomes empty pixels.
  return SurfacePixels(std::move(s));
}

}  // namespace tessoro::platform
