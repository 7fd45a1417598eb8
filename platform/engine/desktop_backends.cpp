// The desktop's backends: SDL_mixer, SDL_image and SDL_ttf, the POSIX file
// system, xdg-open and the locale variables, and crash capture by signal
// handlers; scenes load on a few threads.
#include <SDL.h>

#include "platform/app/posix_app_services.h"
#include "platform/audio/sdl_audio.h"
#include "platform/core/background_jobs.h"
#include "platform/engine/platform_backends.h"
#include "platform/render/sdl_font_rasteriser.h"
#include "platform/render/sdl_image_decoder.h"
#include "platform/services/posix_crash_reporting.h"
#include "platform/store/posix_files.h"

namespace tessoro::platform {

std::unique_ptr<AudioBackend> PlatformAudio() { return std::make_unique<SdlAudio>(); }
std::unique_ptr<Files> PlatformFiles() { return std::make_unique<PosixFiles>(); }
std::shared_ptr<Files> PlatformAssets() { return std::make_shared<PosixFiles>(); }
std::unique_ptr<AppServices> PlatformAppServices() { return std::make_unique<PosixAppServices>(); }
std::unique_ptr<CrashReporting> PlatformCrashReporting(Files& files, const std::filesystem::path& folder,
                                                       const std::string& version) {
  return std::make_unique<PosixCrashReporting>(files, folder, version);
}
// SDL keeps error text per thread and frees it by itself only for threads it
// made; the decoders set it on ours.
std::unique_ptr<BackgroundJobs> PlatformBackgroundJobs() { return std::make_unique<ThreadedJobs>(SDL_TLSCleanup); }
std::shared_ptr<const ImageDecoder> PlatformImageDecoder() { return std::make_shared<SdlImageDecoder>(); }
std::shared_ptr<FontRasteriser> PlatformFontRasteriser() { return std::make_shared<SdlFontRasteriser>(); }

}  // namespace tessoro::platform
