// The browser's backends: WebGL drawing and input are made by the page
// (web/main.cpp); here are the engine's defaults. Files go to the browser's
// localStorage; images and the font are decoded in the WebAssembly itself
// (stb), synchronously, as the loader's jobs expect; there are no threads, so
// a scene loads in a slice of each frame. Sound, links and crash capture are
// the null ones until the browser's own exist.
#include "platform/app/null_app_services.h"
#include "platform/audio/null_audio.h"
#include "platform/core/background_jobs.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/platform_backends.h"
#include "platform/services/null_crash_reporting.h"
#include "platform/store/posix_files.h"
#include "platform/web/stb_font_rasteriser.h"
#include "platform/web/stb_image_decoder.h"
#include "platform/web/web_files.h"

namespace tessoro::platform {

namespace {
// Of a frame's 16.7 ms, what a scene load may take: the loading screen's bar
// still moves at the full rate.
constexpr double kLoadSlice = 0.008;
}  // namespace

std::unique_ptr<AudioBackend> PlatformAudio() { return std::make_unique<NullAudio>(); }
std::unique_ptr<Files> PlatformFiles() { return std::make_unique<WebFiles>(); }
// The page packs the shipped files into its in-memory file system.
std::shared_ptr<Files> PlatformAssets() { return std::make_shared<PosixFiles>(); }
std::unique_ptr<AppServices> PlatformAppServices() { return std::make_unique<NullAppServices>(); }
std::unique_ptr<CrashReporting> PlatformCrashReporting(Files&, const std::filesystem::path&, const std::string&) {
  return std::make_unique<NullCrashReporting>();
}
std::unique_ptr<BackgroundJobs> PlatformBackgroundJobs() {
  return std::make_unique<CooperativeJobs>(SteadySeconds, kLoadSlice);
}
std::shared_ptr<const ImageDecoder> PlatformImageDecoder() { return std::make_shared<StbImageDecoder>(); }
std::shared_ptr<FontRasteriser> PlatformFontRasteriser() { return std::make_shared<StbFontRasteriser>(); }

}  // namespace tessoro::platform
