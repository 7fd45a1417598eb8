// The browser's backends: WebGL drawing and input are made by the page
// (web/main.cpp); here are the engine's defaults. Files go to the browser's
// localStorage; images and the font are decoded in the WebAssembly itself
// (stb), synchronously, as the loader's jobs expect; there are no threads, so
// a scene loads in a slice of each frame. Sound is Web Audio; links, the
// language and crash capture are the browser's.
#include <emscripten.h>

#include "platform/core/background_jobs.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/platform_backends.h"
#include "platform/store/posix_files.h"
#include "platform/web/baked_font_rasteriser.h"
#include "platform/web/stb_font_rasteriser.h"
#include "platform/web/stb_image_decoder.h"
#include "platform/web/web_app_services.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_crash_reporting.h"
#include "platform/web/web_files.h"

namespace tessoro::platform {

namespace {

// clang-format off
EM_JS(void, tessoro_text_time, (double ms), {
  Module["tessoroTextMs"] = (Module["tessoroTextMs"] || 0) + ms;
  Module["tessoroTextCalls"] = (Module["tessoroTextCalls"] || 0) + 1;
});
// clang-format on

// Every call of the text's rasteriser timed, the sum kept on the page
// (Module.tessoroTextMs) for the bench: text's share of the start-up.
class TimedFonts final : public FontRasteriser {
 public:
  explicit TimedFonts(std::shared_ptr<FontRasteriser> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<Font> Open(const std::filesystem::path& file, int pixelSize, std::string* error) override {
    const double t0 = emscripten_get_now();
    auto f = inner_->Open(file, pixelSize, error);
    tessoro_text_time(emscripten_get_now() - t0);
    return f;
  }
  bool Measure(Font& font, const std::string& text, int* w, int* h) override {
    const double t0 = emscripten_get_now();
    const bool ok = inner_->Measure(font, text, w, h);
    tessoro_text_time(emscripten_get_now() - t0);
    return ok;
  }
  Pixels Rasterise(Font& font, const std::string& text, int outline, int wrapWidth) override {
    const double t0 = emscripten_get_now();
    Pixels p = inner_->Rasterise(font, text, outline, wrapWidth);
    tessoro_text_time(emscripten_get_now() - t0);
    return p;
  }

 private:
  std::shared_ptr<FontRasteriser> inner_;
};

// Of a frame's 16.7 ms, what a scene load may take: the loading screen's bar
// still moves at the full rate.
constexpr double kLoadSlice = 0.008;
}  // namespace

std::unique_ptr<AudioBackend> PlatformAudio() { return std::make_unique<WebAudio>(); }
std::unique_ptr<Files> PlatformFiles() { return std::make_unique<WebFiles>(); }
// The page packs the shipped files into its in-memory file system.
std::shared_ptr<Files> PlatformAssets() { return std::make_shared<PosixFiles>(); }
std::unique_ptr<AppServices> PlatformAppServices() { return std::make_unique<WebAppServices>(); }
std::unique_ptr<CrashReporting> PlatformCrashReporting(Files& files, const std::filesystem::path& folder,
                                                       const std::string& version) {
  return std::make_unique<WebCrashReporting>(files, folder, version);
}
std::unique_ptr<BackgroundJobs> PlatformBackgroundJobs() {
  return std::make_unique<CooperativeJobs>(SteadySeconds, kLoadSlice);
}
std::shared_ptr<const ImageDecoder> PlatformImageDecoder() { return std::make_shared<StbImageDecoder>(); }
std::shared_ptr<FontRasteriser> PlatformFontRasteriser() {
#ifdef TESSORO_BAKED_TEXT
  if (BakedFontRasteriser::Preferred()) return std::make_shared<TimedFonts>(std::make_shared<BakedFontRasteriser>());
#endif
  return std::make_shared<TimedFonts>(std::make_shared<StbFontRasteriser>());
}

}  // namespace tessoro::platform
