// The backends a platform's build gives the engine by default. Each build
// links one file that defines these: the desktop's (desktop_backends.cpp:
// SDL, POSIX) or the browser's (platform/web/web_backends.cpp). A test or a
// front end may still hand others in through EngineConfig.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tessoro::platform {

class AudioBackend;
class Files;
class AppServices;
class CrashReporting;
class ImageDecoder;
class FontRasteriser;
class BackgroundJobs;

std::unique_ptr<AudioBackend> PlatformAudio();
// The player's data files, and the shipped files (only ever read).
std::unique_ptr<Files> PlatformFiles();
std::shared_ptr<Files> PlatformAssets();
std::unique_ptr<AppServices> PlatformAppServices();
std::unique_ptr<CrashReporting> PlatformCrashReporting(Files& files, const std::filesystem::path& folder,
                                                       const std::string& version);
// How a scene's images and sounds are loaded away from the frame.
std::unique_ptr<BackgroundJobs> PlatformBackgroundJobs();
std::shared_ptr<const ImageDecoder> PlatformImageDecoder();
std::shared_ptr<FontRasteriser> PlatformFontRasteriser();

}  // namespace tessoro::platform
